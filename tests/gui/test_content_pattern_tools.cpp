// The regex match, keyword separator and batch rename windows, driven through their controls.
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include <filesystem>

#include "content/pattern_tools_window.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "gui/line_box.h"
#include "gui/support/gui_test.h"
#include "gui/tool_window.h"
#include "shell/main_window.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {}  // namespace

// One main window serves all three test slots; each slot opens its own tool from the toolbox and
// closes it at its end, so the next slot starts with that tool closed.
class PatternToolsTest : public QObject {
  Q_OBJECT

  MainWindow* main_ = nullptr;

 private Q_SLOTS:
  // Qt Test calls this once before the first test slot, so every test opens its tool from the same
  // shown main window.
  void initTestCase() {
    main_ = new MainWindow;
    main_->show();
  }
  // Called once after the last slot; main_ has no parent here, so the test must delete it itself.
  void cleanupTestCase() { delete main_; }

  void regex_match() {
    HookRecorder hooks;
    auto* w = open_from_toolbox<RegexMatchWindow>(main_, "按钮正则匹配");
    // The default pattern has two capture groups, and the group box starts at "1", so the sample
    // run yields the first group of each match.
    QCOMPARE(line_of(w, "编辑框1"), QStringLiteral("---(.*?)状态:OK---标题：(.*?)_"));
    QCOMPARE(line_of(w, "编辑框4"), QStringLiteral("1"));
    auto* source = control<LineBox>(w, "编辑框2");
    auto* start = control<QPushButton>(w, "按钮1");
    // The default sample: one domain per report line.
    click(start);
    // The expected row count is taken from the sample text itself, so the wait below expects one
    // newline-terminated result for each sample line.
    const int sample_lines = source->toPlainText().split(u'\n').size();
    // The output is polled with wait_until rather than read right after the click.
    QVERIFY(wait_until([&] { return text_of(w, "编辑框3").count(u'\n') == sample_lines; }));
    QVERIFY(text_of(w, "编辑框3").startsWith(QStringLiteral("www.tessaly.com\n")));

    struct Case {
      QString source;
      const char* group;
      QString result;
    };
    const QString three = QStringLiteral(
        "1---a.com状态:OK---标题：甲站_首页\n2---b.com状态:OK---标题：乙站_首页\n3---c.com状态:OK---"
        "标题：丙站_首页");
    // Each case rewrites the source and the group box, then expects the whole output verbatim,
    // trailing newlines included; with group "3", beyond the pattern's two groups, each of the
    // three matches still gives an empty line.
    const std::vector<Case> cases = {
        {three, "1", QStringLiteral("a.com\nb.com\nc.com\n")},
        {three, "2", QStringLiteral("甲站\n乙站\n丙站\n")},
        {three, "3", QStringLiteral("\n\n\n")},
        // The second line does not match: results follow the matches, not the lines.
        {QStringLiteral("1---a.com状态:OK---标题：甲_x\n2---b.com broken\n3---c.com状态:OK---标题：丙_x"),
         "1", QStringLiteral("a.com\nc.com\n\n")},
    };
    for (const auto& c : cases) {
      paste(source, c.source);
      control<QLineEdit>(w, "编辑框4")->setText(QString::fromUtf8(c.group));
      click(start);
      // The group number is the failure text, so a failing case can be told apart from the others.
      QVERIFY2(wait_until([&] { return text_of(w, "编辑框3") == c.result; }), c.group);
    }
    // The recorder has seen every message since this test began, so valid patterns raised none.
    QVERIFY(hooks.messages.empty());

    // An invalid pattern: an empty result and a message saying why.
    control<QLineEdit>(w, "编辑框1")->setText(QStringLiteral("(abc"));
    click(start);
    QVERIFY(wait_until([&] { return !hooks.messages.empty(); }));
    QVERIFY(hooks.messages[0].text.startsWith(QStringLiteral("正则表达式有错误")));
    // The previous output is replaced by an empty one, not kept.
    QCOMPARE(text_of(w, "编辑框3"), QString());

    click(control<QPushButton>(w, "按钮2"));
    QCOMPARE(text_of(w, "编辑框2"), QString());
    w->close();
  }

  void keyword_separator_writes_b_txt() {
    FreshServices<Services> services;  // b.txt goes to the program folder
    const TempFolder& folder = services.folder();
    // The file is written in GBK and mixes a full-width comma, an ASCII comma with a space, and a
    // full-width period, all of which appear in the default separator list.
    write_file(folder.file("words.txt"), gbk("A，B, C。A"));
    HookRecorder hooks;
    auto* w = open_from_toolbox<KeywordSeparatorWindow>(main_, "按钮关键词处理");
    QCOMPARE(line_of(w, "编辑框2"), QStringLiteral("，|,|。| |  |    |     |      |        "));
    auto* start = control<QPushButton>(w, "按钮2");

    // No file chosen yet: a message, nothing written.
    click(start);
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("请先选择关键词文件")});
    QVERIFY(!file_exists(folder.file("b.txt")));

    // next_files queues the path that the next file dialog returns; 按钮1 opens that dialog.
    hooks.next_files << QString::fromUtf8(folder.file("words.txt"));
    click(control<QPushButton>(w, "按钮1"));
    QCOMPARE(line_of(w, "编辑框1"), QString::fromUtf8(folder.file("words.txt")));
    click(start);
    // Waiting for the status text and the re-enabled button together means the checks below run
    // only after the run has ended.
    QVERIFY(wait_until([&] { return !line_of(w, "编辑框4").isEmpty() && start->isEnabled(); }));
    QCOMPARE(line_of(w, "编辑框4"), QStringLiteral("已经为你替换完毕，生成关键词的数量为 4 个"));
    QCOMPARE(line_of(w, "编辑框3"), QString::fromUtf8(folder.path() + "/b.txt"));
    // "A，B, C。A" splits into A, B, an empty piece between "," and " ", and C; the repeated A is
    // not written again. That gives four CRLF lines, matching the count of 4 above.
    QCOMPARE(read_file(folder.file("b.txt")), std::string("A\r\nB\r\n\r\nC\r\n"));
    auto* bar = control<QProgressBar>(w, "进度条1");
    QCOMPARE(bar->value(), bar->maximum());

    // A cancelled dialog empties the path.
    click(control<QPushButton>(w, "按钮1"));
    // The queued path was used up by the earlier press, so this dialog gives no file.
    QCOMPARE(line_of(w, "编辑框1"), QString());
    w->close();
  }

  void batch_rename() {
    // Two files of different types plus a subfolder: only the files should be renamed, and the
    // folder must survive.
    TempFolder folder;
    write_file(folder.file("a.txt"), "A");
    write_file(folder.file("b.png"), "B");
    std::filesystem::create_directory(folder.file("keep"));
    HookRecorder hooks;
    auto* w = open_from_toolbox<BatchRenameWindow>(main_, "按钮批量修改文件名");
    QCOMPARE(line_of(w, "编辑框文件名位数"), QStringLiteral("8"));
    QCOMPARE(line_of(w, "编辑框类型"), QStringLiteral(".jpg"));
    auto* start = control<QPushButton>(w, "按钮开始更改");

    // No folder: a message, and the caption stays.
    click(start);
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("请先选择需要改名的文件夹")});
    QCOMPARE(start->text(), QStringLiteral("开始更改"));
    // Clearing here means the wait below sees only the message from the run itself.
    hooks.messages.clear();

    // The chosen folder is padded with spaces; the path box must show it trimmed.
    hooks.next_folders << QStringLiteral("  ") + QString::fromUtf8(folder.path()) + QStringLiteral(" ");
    click(control<QPushButton>(w, "按钮打开"));
    QCOMPARE(line_of(w, "编辑框路径"), QString::fromUtf8(folder.path()));
    click(start);
    QCOMPARE(start->text(), QStringLiteral("停止更改"));
    QVERIFY(wait_until([&] { return !hooks.messages.empty(); }));
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("恭喜你，全部改名成功")});
    QStringList names;
    // Only regular files are collected, so the "keep" directory is left out. Both files, whatever
    // their old extension, must now be 8 alphanumerics plus ".jpg".
    for (auto& e : std::filesystem::directory_iterator(folder.path()))
      if (e.is_regular_file()) names << QString::fromUtf8(e.path().filename().string());
    QCOMPARE(names.size(), 2);
    for (const QString& n : names)
      QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-Za-z]{8}\\.jpg$")).match(n).hasMatch(),
               qPrintable(n));
    QVERIFY(std::filesystem::is_directory(folder.file("keep")));
    auto* bar = control<QProgressBar>(w, "进度条1");
    // The bar counts renamed files only: two files give 2, and the directory does not count.
    QCOMPARE(bar->value(), 2);
    // The caption stays on the stop wording; the click resets it and says the run is stopped.
    QCOMPARE(start->text(), QStringLiteral("停止更改"));
    click(start);
    QCOMPARE(start->text(), QStringLiteral("开始更改"));
    QCOMPARE(hooks.message_texts().last(), QStringLiteral("已经停止了改"));
    w->close();
  }
};

TESSALY_GUI_TEST_MAIN(PatternToolsTest)
#include "test_content_pattern_tools.moc"
