#include "gui/recording.h"

#include "gui/bridge.h"
#include "gui/hooks.h"
#include "gui/store_messages.h"

namespace tessaly {

WindowRecording::WindowRecording(Bridge& bridge, store::StoreService& store, store::Tool tool)
    : bridge_(bridge), store_(store), run_(&store, tool, &bridge.job()) {}

WindowRecording::~WindowRecording() {
  const store::StoreStatus status = run_.end();
  if (status.ok()) return;
  // After the run's own writes and messages; a finishing write is no checkpoint, so this is
  // safe while a stopped run unwinds.
  const QString text = recording_error_text(status.error, store_.location());
  bridge_.finish([text] { message_box(text, kIconWarning, QStringLiteral("提示")); });
}

}  // namespace tessaly
