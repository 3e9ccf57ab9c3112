#pragma once
// The one way a tool writes a file the user asked for and tells how it went. The tool's plain
// part builds the bytes; write_export writes them whole (beside the target first, then renamed
// over it, so a failed write leaves the earlier file as it was and never half a file) and shows
// the tool's own message for the outcome.
#include <QString>

#include <functional>
#include <string>
#include <string_view>

#include "gui/hooks.h"

namespace tessaly {

class Bridge;

struct ExportMessages {
  // Shown when the file could not be written; "%1" stands for its path.
  QString failed = QStringLiteral("导出失败，无法写入文件：%1");
  // Shown instead when no file could be made there at all (empty: `failed`).
  QString not_opened;
  MessageFlags failed_flags = kIconError;
  QString failed_caption;  // empty: the default caption
  // Shown once the file is written (empty: nothing).
  QString written = QStringLiteral("导出完成");
};

// On the window thread. True when the file was written.
bool write_export(const std::string& path, std::string_view bytes, const ExportMessages& messages = {});
// The same for bytes that `build` makes only once the file could be made there, so a builder
// that shows its progress shows none for a file that cannot be written at all.
bool build_and_write_export(const std::string& path, const std::function<std::string()>& build,
                            const ExportMessages& messages = {});
// On a worker: the message goes through the run's bridge.
bool write_export(Bridge& bridge, const std::string& path, std::string_view bytes,
                  const ExportMessages& messages = {});
// Tells of a file the tool's plain part could not write (it writes whole files, or none).
void report_write_failure(Bridge& bridge, const std::string& path, const ExportMessages& messages);

}  // namespace tessaly
