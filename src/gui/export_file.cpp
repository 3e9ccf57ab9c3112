/*
 * Writes export files and reports the outcome in a message box, either directly on the window
 * thread or queued through a Bridge from a worker. Every public function ends in tell, which shows
 * the failure text with the path filled in, or the optional success text, and returns whether the
 * file was written. build_and_write_export opens the file before building its bytes, so a file
 * that cannot be opened costs no build.
 */
#include "gui/export_file.h"

#include <functional>

#include "core/text/files.h"
#include "gui/bridge.h"
#include "gui/gbk_qt.h"

namespace tessaly {
namespace {

using ShowMessage = std::function<void(const QString& text, MessageFlags flags, const QString& caption)>;

void show_failure(const ShowMessage& show, const std::string& path, FileWrite result,
                  const ExportMessages& messages) {
  // The not-opened text is chosen only when opening failed and that text is non-empty; every other
  // failure falls back to the general failed text.
  const QString& text = result == FileWrite::NotOpened && !messages.not_opened.isEmpty() ? messages.not_opened
                                                                                         : messages.failed;
  show(text.arg(from_path(path)), messages.failed_flags, messages.failed_caption);
}

bool tell(const ShowMessage& show, const std::string& path, FileWrite result,
          const ExportMessages& messages) {
  if (result != FileWrite::Written) {
    show_failure(show, path, result, messages);
    return false;
  }
  // An empty written text means success passes without a message box.
  if (!messages.written.isEmpty()) show(messages.written, {}, {});
  return true;
}

void show_on_window(const QString& text, MessageFlags flags, const QString& caption) {
  message_box(text, flags, caption);
}

ShowMessage through(Bridge& bridge) {
  return [&bridge](const QString& text, MessageFlags flags, const QString& caption) {
    bridge.message_box(text, flags, caption);
  };
}

}  // namespace

bool write_export(const std::string& path, std::string_view bytes, const ExportMessages& messages) {
  return tell(show_on_window, path, replace_file_telling(path, bytes), messages);
}

bool build_and_write_export(const std::string& path, const std::function<std::string()>& build,
                            const ExportMessages& messages) {
  WholeFile file(path);
  if (!file.is_open()) return tell(show_on_window, path, FileWrite::NotOpened, messages);
  const std::string bytes = build();
  return tell(show_on_window, path, file.commit({bytes}), messages);
}

bool write_export(Bridge& bridge, const std::string& path, std::string_view bytes,
                  const ExportMessages& messages) {
  return tell(through(bridge), path, replace_file_telling(path, bytes), messages);
}

void report_write_failure(Bridge& bridge, const std::string& path, const ExportMessages& messages) {
  // Passing NotWritten always selects the failed text, never the not-opened one.
  show_failure(through(bridge), path, FileWrite::NotWritten, messages);
}

}  // namespace tessaly
