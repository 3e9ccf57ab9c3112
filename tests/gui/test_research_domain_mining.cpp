// Domain keyword mining (window 22) and its "导出词" window (25), used as a user uses them,
// against the fake rank pages.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "core/http/endpoints.h"
#include "core/text/charset.h"
#include "fakes/aizhan_rank.h"
#include "fakes/fake_server.h"
#include "gui/gbk_qt.h"
#include "gui/line_box.h"
#include "gui/report_list.h"
#include "gui/support/gui_test.h"
#include "gui/worker_task.h"
#include "research/domain_mining_window.h"
#include "shell/main_window.h"

using namespace tessaly;
using namespace tessaly::fakes;
using namespace tessaly::test;

namespace {

// The list hands its cells back as GBK bytes; from_gbk turns each into a QString so it compares
// with the literals below.
QString cell(const ReportList* list, int row, int column) { return from_gbk(list->lv_get_cell(row, column)); }

}  // namespace

// Each slot builds a Window over the services and fake rank pages made in init, drives it with
// clicks and pastes, and checks the list rows, the fake server's request log and what HookRecorder
// caught.
class DomainMiningTest : public QObject {
  Q_OBJECT

  struct Window {
    // Declared first, so it exists before the constructor body opens the tool window from it, and
    // it outlives ~Window's closes.
    MainWindow main;
    // Not deleted here; ~Window closes it.
    DomainMiningWindow* w;
    LineBox* domains;
    QPushButton* start;
    QPushButton* stop;
    ReportList* rows;
    Window() {
      main.show();
      // Opened through its toolbox button, as a user would open it.
      w = open_from_toolbox<DomainMiningWindow>(&main, "按钮爱站域名采集词");
      domains = control<LineBox>(w, "编辑框域名");
      start = control<QPushButton>(w, "按钮开始查询");
      stop = control<QPushButton>(w, "按钮1");
      rows = control<ReportList>(w, "超级列表框1");
    }
    // Closes the export window first if a test opened it, so the next test finds neither window
    // open.
    ~Window() {
      if (ToolWindow* e = open_window(WordExportWindow::kWindow)) e->close();
      w->close();
    }
    // Sets a single-line box by object name; the tests use it for the delay and page-count boxes.
    void set(const char* box, const char* text) {
      control<QLineEdit>(w, box)->setText(QString::fromUtf8(text));
    }
  };

  // Made in init and reset in cleanup, so each test has its own.
  std::unique_ptr<FreshServices<Services>> services_;  // each test's own
  FakeServer* server_ = nullptr;
  FakeAizhanRank* rank_ = nullptr;

 private Q_SLOTS:
  void init() {
    services_ = std::make_unique<FreshServices<Services>>();
    // Raw pointers deleted in cleanup, the rank pages before the server they were built on.
    server_ = new FakeServer;
    rank_ = new FakeAizhanRank(*server_, server_->base_url() + "/");
    // Both endpoint names point at the one server, so every request lands in its log.
    point_endpoints({{"AIZHAN_BAIDURANK", server_}, {"AIZHAN_KEYWORDS", server_}});
    // a.com has 4 pages of 2 rows and b.cn 1 page of 3 rows with one volume link; these give the 7
    // rows of the fixed-count run and the 4 * 2 + 3 of the all-pages run.
    rank_->set_site("a.com", {.pages = 4, .rows = 2});
    rank_->set_site("b.cn", {.pages = 1, .rows = 3, .volumes = 1});
  }
  void cleanup() {
    delete rank_;
    delete server_;
    QVERIFY(workers_ended());
    services_.reset();
  }

  // Checks the window as first opened: first tab, help text, two sample domains, page-count mode
  // with 3 pages, a delay of 1000, captions, and column titles with widths.
  void defaults() {
    Window x;
    auto* tabs = control<QTabWidget>(x.w, "高级选择夹1");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("功能大全"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("使用说明"));
    QVERIFY(text_of(x.w, "编辑框2").contains(QStringLiteral("竞争对手")));
    QCOMPARE(lines_of(x.domains).size(), 2);
    QVERIFY(control<QRadioButton>(x.w, "单选框1")->isChecked());
    QCOMPARE(control<QRadioButton>(x.w, "单选框1")->text(), QStringLiteral("采集页数："));
    QCOMPARE(control<QRadioButton>(x.w, "单选框2")->text(), QStringLiteral("采集所有页"));
    QCOMPARE(line_of(x.w, "编辑框1"), QStringLiteral("3"));
    QCOMPARE(line_of(x.w, "编辑框延迟"), QStringLiteral("1000"));
    QCOMPARE(x.start->text(), QStringLiteral("开始查询"));
    QCOMPARE(x.stop->text(), QStringLiteral("停止查询"));
    QCOMPARE(control<QPushButton>(x.w, "按钮2")->text(), QStringLiteral("导出关键词"));
    const QStringList headers{QStringLiteral("ID"), QStringLiteral("关键词"), QStringLiteral("URL"),
                              QStringLiteral("搜索量")};
    const int widths[] = {30, 180, 260, 100};
    for (int c = 0; c < 4; ++c) {
      QCOMPARE(x.rows->report_model()->column_title(c), headers[c]);
      QCOMPARE(x.rows->header()->sectionSize(c), widths[c]);
    }
    QCOMPARE(x.w->windowTitle(), QStringLiteral("域名批量挖掘关键词"));
  }

  void fixed_count_rows_ids_export_and_open() {
    HookRecorder hooks;
    Window x;
    paste(x.domains, QStringLiteral("a.com\nb.cn"));
    // A delay of 0 avoids pauses between downloads; 编辑框1 asks for two pages per domain.
    x.set("编辑框延迟", "0");
    x.set("编辑框1", "2");
    click(x.start);
    QVERIFY(!x.start->isEnabled());  // the running job keeps its start button disabled
    QVERIFY(wait_until_idle(x.w));
    QVERIFY(x.start->isEnabled());
    // A run that ends on its own shows one information message with this caption.
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("查询完毕")});
    QCOMPARE(hooks.messages[0].caption, QStringLiteral("友情提示："));
    QCOMPARE(hooks.messages[0].flags, kIconInformation);

    QStringList targets;
    for (const auto& r : server_->requests()) targets << QString::fromUtf8(r.target);
    // In fixed-count mode every path carries its page number, and b.cn's page 2 is requested even
    // though the site has one page.
    QCOMPARE(targets, sl({"/baidu/a.com/1/position/", "/baidu/a.com/2/position/", "/baidu/b.cn/1/position/",
                          "/baidu/b.cn/2/position/"}));
    const auto first = server_->requests().front();
    QCOMPARE(QString::fromUtf8(first.version), QStringLiteral("HTTP/1.0"));
    QCOMPARE(QString::fromUtf8(first.header("User-Agent")),
             QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));

    // a.com: 2 pages of 2 rows; b.cn: 3 rows with one volume link, then a page beyond its last.
    QCOMPARE(x.rows->lv_row_count(), 7);
    // Only consecutive numbering is checked, first_id through first_id + 6, not the starting
    // value.
    const int first_id = cell(x.rows, 0, 0).toInt();
    for (int r = 0; r < 7; ++r) QCOMPARE(cell(x.rows, r, 0).toInt(), first_id + r);
    // Row 0 is a.com page 1 row 1, row 3 is a.com page 2 row 2, row 4 is b.cn row 1 with its
    // volume link, and row 5 has none, so its cell is empty.
    QCOMPARE(cell(x.rows, 0, 1), QString::fromUtf8(FakeAizhanRank::keyword("a.com", 1, 1)));
    QCOMPARE(cell(x.rows, 3, 2), QString::fromUtf8(FakeAizhanRank::url("a.com", 2, 2)));
    QCOMPARE(cell(x.rows, 3, 3), QString::fromUtf8(FakeAizhanRank::volume(2, 2)));
    QCOMPARE(cell(x.rows, 4, 3), QString::fromUtf8(FakeAizhanRank::volume(1, 1)));
    QCOMPARE(cell(x.rows, 5, 3), QString());

    // "导出词": the keywords in list order, and copied as they stand.
    click(control<QPushButton>(x.w, "按钮2"));
    ToolWindow* words = open_window(WordExportWindow::kWindow);
    QVERIFY(words);
    QCOMPARE(words->windowTitle(), QStringLiteral("导出词"));
    QStringList keywords;
    for (int r = 0; r < 7; ++r) keywords << cell(x.rows, r, 1);
    QCOMPARE(lines_of(control<LineBox>(words, "编辑框1")), keywords);
    click(control<QPushButton>(words, "按钮1"));
    // One line per keyword, each ending in a newline.
    QCOMPARE(hooks.clipboard, QStringList{keywords.join(QChar(u'\n')) + QChar(u'\n')});
    save_screenshot(x.w, "window22_run");
    save_screenshot(words, "window25_run");
    QCOMPARE(hooks.message_texts().last(), QStringLiteral("复制成功"));

    // Double-click opens the row's URL; nothing without a selection.
    x.w->open_keyword_url();
    QVERIFY(hooks.shell_targets.isEmpty());
    // Row 3 is clicked to select it, then double-clicked at the same point.
    QRect rect = x.rows->visualRect(x.rows->report_model()->index(3, 1));
    QTest::mouseClick(x.rows->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(x.rows->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(hooks.shell_targets, QStringList{QString::fromUtf8(FakeAizhanRank::url("a.com", 2, 2))});

    // A second run empties the list and numbers on after the first run's last ID.
    paste(x.domains, QStringLiteral("b.cn"));
    x.set("编辑框1", "1");
    click(x.start);
    QVERIFY(wait_until_idle(x.w));
    QCOMPARE(x.rows->lv_row_count(), 3);
    // The first run used IDs first_id through first_id + 6, so this one starts at first_id + 7.
    QCOMPARE(cell(x.rows, 0, 0).toInt(), first_id + 7);
    // The export window shows the new list when asked again.
    click(control<QPushButton>(x.w, "按钮2"));
    QCOMPARE(lines_of(control<LineBox>(open_window(WordExportWindow::kWindow), "编辑框1")).size(), 3);
  }

  // The addresses come from a remote page: only a web address reaches the system's opener, which
  // takes anything without "://" for a local file and other schemes for other programs.
  void only_web_addresses_are_opened() {
    // Bare paths, other schemes, an empty host and a space are mixed in; only the two http(s)
    // links are expected at the opener, and the upper-case scheme still counts.
    const std::vector<std::string> hrefs = {
        "/etc/passwd", "file:///etc/passwd", "javascript:alert(1)",  "smb://host/share",
        "http://",     "http://a.com/x y",   "HTTPS://a.com/ok?q=1", "http://b.cn/"};
    // One row per link on a single page.
    rank_->set_site("odd.com", {.pages = 1, .rows = static_cast<int>(hrefs.size()), .hrefs = hrefs});
    HookRecorder hooks;
    Window x;
    paste(x.domains, QStringLiteral("odd.com"));
    x.set("编辑框延迟", "0");
    x.set("编辑框1", "1");
    click(x.start);
    QVERIFY(wait_until_idle(x.w));
    QCOMPARE(x.rows->lv_row_count(), static_cast<int>(hrefs.size()));
    // Rows are double-clicked in order, so shell_targets follows row order.
    for (int r = 0; r < x.rows->lv_row_count(); ++r) {
      QRect rect = x.rows->visualRect(x.rows->report_model()->index(r, 1));
      QTest::mouseClick(x.rows->viewport(), Qt::LeftButton, {}, rect.center());
      QTest::mouseDClick(x.rows->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QCOMPARE(hooks.shell_targets, sl({"HTTPS://a.com/ok?q=1", "http://b.cn/"}));
  }

  void all_pages_follow_the_pager() {
    HookRecorder hooks;
    Window x;
    paste(x.domains, QStringLiteral("a.com\nb.cn\n"));
    x.set("编辑框延迟", "0");
    click(control<QRadioButton>(x.w, "单选框2"));
    click(x.start);
    QVERIFY(wait_until_idle(x.w));
    QStringList targets;
    for (const auto& r : server_->requests()) targets << QString::fromUtf8(r.target);
    // With 采集所有页, the first page has no number and later pages are followed through the pager;
    // b.cn's single page leads nowhere.
    QCOMPARE(targets, sl({"/baidu/a.com/position/", "/baidu/a.com/2/position/", "/baidu/a.com/3/position/",
                          "/baidu/a.com/4/position/", "/baidu/b.cn/position/"}));
    QCOMPARE(x.rows->lv_row_count(), 4 * 2 + 3);
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("查询完毕")});
  }

  void stop_during_a_request_or_a_pause_keeps_the_rows() {
    // slow.com's page 2 hangs, catching the run mid-request after page 1's two rows.
    rank_->set_site("slow.com", {.pages = 3, .rows = 2, .hang_page = 2});
    HookRecorder hooks;
    Window x;
    paste(x.domains, QStringLiteral("slow.com"));
    x.set("编辑框延迟", "0");
    click(x.start);
    QVERIFY(wait_until([&] { return server_->hanging() == 1; }));
    click(x.stop);
    // The stop must end the run within 5 seconds while the request is still held.
    QVERIFY(wait_until_idle(x.w, 5000));
    QVERIFY(x.start->isEnabled());
    QCOMPARE(x.rows->lv_row_count(), 2);  // page 1's rows stay
    // Released only after the run ended, so the stop did not depend on it.
    server_->release_hanging();

    // The pause after each download is the delay box's value, and a stop ends it at once.
    server_->clear_log();
    paste(x.domains, QStringLiteral("a.com"));
    // 600000 ms is ten minutes, so ending within 5 seconds shows the stop cuts the pause short.
    x.set("编辑框延迟", "600000");
    click(x.start);
    // Start empties the list before any download.
    QCOMPARE(x.rows->lv_row_count(), 0);
    QVERIFY(wait_until([&] { return server_->request_count() == 1; }));
    click(x.stop);
    QVERIFY(wait_until_idle(x.w, 5000));
    // Still one request: the pause never ran out to fetch page 2.
    QCOMPARE(server_->request_count(), size_t(1));
    QVERIFY(hooks.messages.empty());  // a stopped run shows nothing
  }
};

TESSALY_GUI_TEST_MAIN(DomainMiningTest)
#include "test_research_domain_mining.moc"
