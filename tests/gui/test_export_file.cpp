// The one export writer: bytes written whole or not at all, and every outcome told with the
// tool's own messages, from the window thread and from a worker.
#include <QWidget>

#include <vector>

#include "core/text/files.h"
#include "gui/export_file.h"
#include "gui/support/gui_test.h"
#include "gui/worker_task.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A tool whose failures have two texts, a caption and a warning icon, and which says nothing
// of a written file.
ExportMessages two_failures() {
  // Both failures get their own text, a warning icon and the caption "错误...". written is cleared,
  // so a successful write shows no message, as the "quiet when written" case checks.
  ExportMessages m;
  m.failed = QStringLiteral("写不进 %1");
  m.not_opened = QStringLiteral("打不开 %1\r\n换个地方吧");
  m.failed_flags = kIconWarning;
  m.failed_caption = QStringLiteral("错误...");
  m.written.clear();
  return m;
}

// MissingFolder points into a folder that does not exist, so the file cannot be made. FullDisk
// arms a write fault on the path, so writing is cut short.
enum class Where { Folder, MissingFolder, FullDisk };

}  // namespace

class ExportFileTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Clears any write fault a failing case left armed, so later tests write normally.
  void cleanup() { set_write_fault({}); }

  // With the default messages, a success shows "导出完成", and both kinds of failure share one text
  // with an error icon, all under the caption "信息：". two_failures() replaces each of these.
  void each_outcome_is_told_with_the_tools_messages() {
    struct Case {
      const char* name;
      Where where;
      ExportMessages messages;
      bool on_worker;
      QString text;  // "%1": the path; empty: no message
      MessageFlags flags;
      QString caption;
    };
    const std::vector<Case> cases = {
        {"written", Where::Folder, {}, false, QStringLiteral("导出完成"), {}, QStringLiteral("信息：")},
        {"no folder",
         Where::MissingFolder,
         {},
         false,
         QStringLiteral("导出失败，无法写入文件：%1"),
         kIconError,
         QStringLiteral("信息：")},
        {"full disk",
         Where::FullDisk,
         {},
         false,
         QStringLiteral("导出失败，无法写入文件：%1"),
         kIconError,
         QStringLiteral("信息：")},
        {"quiet when written", Where::Folder, two_failures(), false, {}, {}, {}},
        {"cannot be made", Where::MissingFolder, two_failures(), false,
         QStringLiteral("打不开 %1\r\n换个地方吧"), kIconWarning, QStringLiteral("错误...")},
        {"cut short", Where::FullDisk, two_failures(), false, QStringLiteral("写不进 %1"), kIconWarning,
         QStringLiteral("错误...")},
        {"worker, written",
         Where::Folder,
         {},
         true,
         QStringLiteral("导出完成"),
         {},
         QStringLiteral("信息：")},
        {"worker, cut short", Where::FullDisk, two_failures(), true, QStringLiteral("写不进 %1"),
         kIconWarning, QStringLiteral("错误...")},
    };
    for (const Case& c : cases) {
      TempFolder folder;
      HookRecorder hooks;
      // Every case except MissingFolder writes to 导出.txt itself. That file is filled with
      // "earlier" first, so a failed write can be seen to leave it unchanged.
      const std::string path =
          c.where == Where::MissingFolder ? folder.file("missing/导出.txt") : folder.file("导出.txt");
      write_file(folder.file("导出.txt"), "earlier");
      if (c.where == Where::FullDisk) set_write_fault(path, 3);
      bool written = false;
      // The worker case calls the Bridge overload inside a WorkerTask. It waits until the task is
      // no longer active, so the written flag and the messages are complete before the checks.
      if (c.on_worker) {
        QWidget owner;
        WorkerTask task(&owner);
        task.start([&](Bridge& bridge) { written = write_export(bridge, path, "new text", c.messages); });
        QVERIFY(wait_until([&] { return !task.active(); }));
      } else {
        written = write_export(path, "new text", c.messages);
      }
      // Cleared inside the loop because cleanup runs only after the whole function, and the next
      // case must start without a fault.
      set_write_fault({});
      QCOMPARE(written, c.where == Where::Folder);
      // Whole or not at all: the earlier file stays when the write fails, and nothing is left
      // beside it.
      QCOMPARE(read_file(folder.file("导出.txt")), std::string(written ? "new text" : "earlier"));
      QVERIFY(!file_exists(path + ".tmp"));
      if (c.text.isEmpty()) {
        QVERIFY2(hooks.messages.empty(), c.name);
        continue;
      }
      QCOMPARE(hooks.messages.size(), size_t(1));
      // The path is filled in from UTF-8 so that the Chinese file name appears intact in the
      // message.
      QCOMPARE(hooks.messages[0].text, c.text.arg(QString::fromUtf8(path)));
      QVERIFY2(hooks.messages[0].flags == c.flags, c.name);
      QCOMPARE(hooks.messages[0].caption, c.caption);
    }
  }

  // The builder runs only after the file has been made. The missing folder gives no build and the
  // not_opened text. The good path builds once, writes "built" and adds the default success
  // message as the second message.
  void bytes_are_built_only_once_the_file_can_be_made() {
    TempFolder folder;
    HookRecorder hooks;
    int builds = 0;
    auto build = [&] {
      ++builds;
      return std::string("built");
    };
    QVERIFY(!build_and_write_export(folder.file("missing/表格.xls"), build, two_failures()));
    QCOMPARE(builds, 0);
    QVERIFY(hooks.message_texts().value(0).startsWith(QStringLiteral("打不开 ")));
    QVERIFY(build_and_write_export(folder.file("表格.xls"), build));
    QCOMPARE(builds, 1);
    QCOMPARE(read_file(folder.file("表格.xls")), std::string("built"));
    QCOMPARE(hooks.message_texts().value(1), QStringLiteral("导出完成"));
  }
};

TESSALY_GUI_TEST_MAIN(ExportFileTest)
#include "test_export_file.moc"
