// Each tool keeps its last inputs and options between sessions, in the program folder: a window
// or page opens again as it was closed (lists of any size), the very first opening shows the
// samples, and secrets are never written.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "core/text/charset.h"
#include "core/text/files.h"
#include "gui/input_memory.h"
#include "gui/line_box.h"
#include "gui/support/gui_test.h"
#include "gui/tool_window.h"
#include "research/inclusion_page.h"
#include "shell/main_window.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

constexpr int kAccessTest = 5, kSubDomains = 19, kPush = 34;

// Closes the tool window as its close button does, and waits until it is gone.
bool close_window(int window) {
  ToolWindow* w = open_window(window);
  if (!w) return false;
  w->close();
  return wait_until([window] { return open_window(window) == nullptr; });
}

}  // namespace

class InputMemoryTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FreshServices<Services>> services_;

  std::string memory_file(int window, int page) const {
    return program_path({input_memory_file(window, page)});
  }

 private Q_SLOTS:
  void init() {
    services_ = std::make_unique<FreshServices<Services>>();
    services_->remember_inputs = true;
  }
  void cleanup() {
    QVERIFY(workers_ended());
    services_.reset();
  }

  void a_window_opens_as_it_was_closed() {
    ToolWindow* w = open_tool_window(kSubDomains);
    const QString sample = control<LineBox>(w, "编辑框顶级域名")->toPlainText();
    QVERIFY(!sample.isEmpty());  // the first opening shows the samples
    QVERIFY(!file_exists(memory_file(kSubDomains, -1)));
    paste(control<LineBox>(w, "编辑框顶级域名"), QStringLiteral("甲.cn\nb.com\n"));
    control<QLineEdit>(w, "编辑框域名数量")->setText(QStringLiteral("12"));
    click(control<QRadioButton>(w, "单选框纯数字"));
    click(control<QRadioButton>(w, "单选框混合生成模式"));
    QVERIFY(close_window(kSubDomains));

    w = open_tool_window(kSubDomains);
    QCOMPARE(control<LineBox>(w, "编辑框顶级域名")->toPlainText(), QStringLiteral("甲.cn\nb.com\n"));
    QCOMPARE(control<QLineEdit>(w, "编辑框域名数量")->text(), QStringLiteral("12"));
    QCOMPARE(control<QLineEdit>(w, "编辑框长度")->text(), QStringLiteral("5"));
    QVERIFY(control<QRadioButton>(w, "单选框纯数字")->isChecked());
    QVERIFY(!control<QRadioButton>(w, "单选框数字字母混合")->isChecked());
    QVERIFY(control<QRadioButton>(w, "单选框混合生成模式")->isChecked());
    QVERIFY(!control<QRadioButton>(w, "单选框顺序生成模式")->isChecked());
    QVERIFY(close_window(kSubDomains));
  }

  void a_page_keeps_its_list_across_program_runs() {
    {
      MainWindow main;
      main.show();
      click(control<QPushButton>(&main, "按钮9"));
      paste(control<LineBox>(&main, "编辑框域名框"), QStringLiteral("kept.cn\nalso.cn"));
      main.close();
    }
    MainWindow again;
    again.show();
    QCOMPARE(control<LineBox>(again.findChild<InclusionPage*>(), "编辑框域名框")->toPlainText(),
             QStringLiteral("kept.cn\nalso.cn"));
    QCOMPARE(line_of(again.findChild<InclusionPage*>(), "编辑框百度查询域名个数"), QStringLiteral("2"));
  }

  // The push window keeps its site (also within a session, when it is closed and opened again),
  // never its token.
  void secrets_are_not_kept() {
    const QString token = QStringLiteral("Zq81hSecretXy");
    ToolWindow* w = open_tool_window(kPush);
    control<QLineEdit>(w, "编辑框站点")->setText(QStringLiteral("www.mine.cn"));
    control<QLineEdit>(w, "编辑框密钥")->setText(token);
    QVERIFY(close_window(kPush));
    const std::string file = read_file(memory_file(kPush, -1));
    QVERIFY(!file.empty());
    QCOMPARE(file.find(token.toStdString()), std::string::npos);

    w = open_tool_window(kPush);
    QCOMPARE(control<QLineEdit>(w, "编辑框站点")->text(), QStringLiteral("www.mine.cn"));
    QCOMPARE(control<QLineEdit>(w, "编辑框密钥")->text(), QString());
    QVERIFY(close_window(kPush));
  }

  void a_large_list_comes_back_whole_and_fast() {
    std::string big;
    for (int i = 0; i < 500'000; ++i) big += "site" + std::to_string(i) + ".example.cn\r\n";
    ToolWindow* w = open_tool_window(kAccessTest);
    control<LineBox>(w, "编辑框域名框")->set_text(big);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(close_window(kAccessTest));
    w = open_tool_window(kAccessTest);
    QCOMPARE(control<LineBox>(w, "编辑框域名框")->text(), big);
    QCOMPARE(line_of(w, "编辑框域名个数"), QStringLiteral("500000"));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(close_window(kAccessTest));
  }

  // A file that is not the program's own, or was cut short, leaves the samples (or what it held
  // whole before the damage) and is written anew at the next close.
  void a_damaged_file_keeps_the_samples() {
    make_dir(program_path({"记住的输入"}));
    const std::string file = memory_file(kSubDomains, -1);
    const struct {
      const char* what;
      std::string bytes;
      QString count;
    } cases[] = {
        {"not ours", "编辑框域名数量\tT\t2\r\n77\r\n", QStringLiteral("30")},
        {"cut short", "TESSALY-INPUTS 1\r\n编辑框域名数量\tT\t2\r\n77\r\n编辑框长度\tT\t9\r\n1",
         QStringLiteral("77")},
        {"a wrong length", "TESSALY-INPUTS 1\r\n编辑框域名数量\tT\tx\r\n77\r\n", QStringLiteral("30")},
    };
    for (const auto& c : cases) {
      write_file(file, gbk(c.bytes));
      ToolWindow* w = open_tool_window(kSubDomains);
      QVERIFY2(w, c.what);
      QCOMPARE(control<QLineEdit>(w, "编辑框域名数量")->text(), c.count);
      QCOMPARE(control<QLineEdit>(w, "编辑框长度")->text(), QStringLiteral("5"));
      QVERIFY(close_window(kSubDomains));
      QVERIFY2(read_file(file).starts_with("TESSALY-INPUTS 1\r\n"), c.what);
    }
  }

  // Tests (and any program that does not ask for it) open every window with its samples.
  void off_unless_asked_for() {
    services_->remember_inputs = false;
    ToolWindow* w = open_tool_window(kSubDomains);
    control<QLineEdit>(w, "编辑框域名数量")->setText(QStringLiteral("12"));
    QVERIFY(close_window(kSubDomains));
    w = open_tool_window(kSubDomains);
    QCOMPARE(control<QLineEdit>(w, "编辑框域名数量")->text(), QStringLiteral("30"));
    QVERIFY(close_window(kSubDomains));
    QVERIFY(!file_exists(memory_file(kSubDomains, -1)));
  }
};

TESSALY_GUI_TEST_MAIN(InputMemoryTest)
#include "test_input_memory.moc"
