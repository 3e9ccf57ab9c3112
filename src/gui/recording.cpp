#include "gui/recording.h"

#include "gui/bridge.h"
#include "gui/hooks.h"

namespace tessaly {

WindowRecording::WindowRecording(Bridge& bridge, store::StoreService& store, store::Tool tool)
    : bridge_(bridge), run_(&store, tool, &bridge.job()) {}

WindowRecording::~WindowRecording() {
  const store::StoreStatus status = run_.end();
  if (status.ok()) return;
  // After the run's own writes and messages; a finishing write is no checkpoint, so this is
  // safe while a stopped run unwinds.
  const QString text = QStringLiteral("本次结果没有全部保存到站群监控的数据库（工具的结果不受影响）：\n") +
                       QString::fromUtf8(status.error);
  bridge_.finish([text] { message_box(text, kIconWarning, QStringLiteral("提示")); });
}

}  // namespace tessaly
