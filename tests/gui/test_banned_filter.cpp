// "百度违禁词过滤" used as a user uses it, against the fake Baidu search: the default list on ten
// threads, three threads for five keywords, the filter during and after a run, a failed
// search, refusals retried or rate limited, stop and restart, an empty list and a thread count
// of 0 (waiting for a thread).
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <set>

#include "core/text/files.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "fakes/rate_limiter.h"
#include "gui/gbk_qt.h"
#include "gui/line_box.h"
#include "gui/report_list.h"
#include "gui/support/gui_test.h"
#include "gui/worker_task.h"
#include "research/banned_filter_window.h"
#include "shell/main_window.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::fakes;
using namespace tessaly::test;

namespace {

const QString kNormal = QStringLiteral("正常关键词");
const QString kCensored = QStringLiteral("根据相关法律法规和政策，部分搜索结果未予显示。");
const QString kDone = QStringLiteral("完毕。线程ID已无效");

// Each test builds one Window: it opens the tool from the main window's toolbox button "按钮6" and
// finds its controls by objectName, so a renamed control stops the test program with that name.
struct Window {
  BannedFilterWindow* w;
  LineBox* keywords;
  QLineEdit* count;
  QLineEdit* threads;
  QPushButton* start;
  ReportList* rows;
  QLabel* summary;
  // Counts the task's finished signals, so a test can wait for the end of a second run (size() ==
  // 2) as well as the first.
  std::unique_ptr<QSignalSpy> ends;

  explicit Window(QWidget* main) {
    w = open_from_toolbox<BannedFilterWindow>(main, "按钮6");
    keywords = control<LineBox>(w, "编辑框1");
    count = control<QLineEdit>(w, "编辑框个数");
    threads = control<QLineEdit>(w, "编辑框线程");
    start = control<QPushButton>(w, "按钮1");
    rows = control<ReportList>(w, "超级列表框1");
    summary = control<QLabel>(w, "标签3");
    // The spy is made as soon as the window opens, before any click on start, so every run's end
    // is counted.
    ends = std::make_unique<QSignalSpy>(w->task(), &WorkerTask::finished);
  }
  // The task is stopped and waited on before the window closes; the wait for open_window to return
  // null keeps the next test from finding this closing window.
  ~Window() {
    w->task()->stop_now();
    wait_until_idle(w);
    w->close();
    wait_until([] {
      return open_window(BannedFilterWindow::kWindow) == nullptr;
    });  // the next test opens a new window
  }
  // The list holds GBK bytes, so each cell is turned back into a QString through from_gbk before
  // it is compared.
  QString cell(int row, int column) const { return from_gbk(rows->lv_get_cell(row, column)); }
  QStringList column(int c) const {
    QStringList out;
    for (int r = 0; r < rows->lv_row_count(); ++r) out << cell(r, c);
    return out;
  }
  // The task is also inactive before the first start, so a run counts as ended only once the spy
  // has seen at least one finished signal.
  bool ended() const { return !ends->isEmpty() && !w->task()->active(); }
  JobEnd last_end() const { return w->task()->last_outcome().end; }
};

// The worker numbers in "由线程：N正在处理" notes, or -1 for any other text.
int busy_worker(const QString& note) {
  // For example, "由线程：7正在处理" has a four-character prefix and suffix, so mid(4, size - 8) yields
  // "7" and the result is 7. An empty middle or non-digits make toInt fail, which gives -1.
  static const QString prefix = QStringLiteral("由线程："), suffix = QStringLiteral("正在处理");
  if (!note.startsWith(prefix) || !note.endsWith(suffix)) return -1;
  bool ok = false;
  int n = note.mid(prefix.size(), note.size() - prefix.size() - suffix.size()).toInt(&ok);
  return ok ? n : -1;
}

}  // namespace

// One main window serves the whole case. init() gives each test fresh services of its own, and
// cleanup() drops them again.
class BannedFilterTest : public QObject {
  Q_OBJECT
  MainWindow* main_ = nullptr;
  std::unique_ptr<FreshServices<Services>> services_;  // each test's own

 private Q_SLOTS:
  void initTestCase() {
    main_ = new MainWindow;
    main_->show();
  }
  void cleanupTestCase() { delete main_; }
  void init() { services_ = std::make_unique<FreshServices<Services>>(); }
  // Workers use the services in force while they run, so every worker must have ended before
  // services_ is reset.
  void cleanup() {
    QVERIFY(workers_ended());
    services_.reset();
  }

  // Checks the window's defaults: the five-keyword list, count 5, 10 threads, labels, column
  // titles and widths. It then checks that "按钮2" empties the list and sets the count to 0.
  void defaults_count_and_clear() {
    Window win(main_);
    QCOMPARE(win.w->windowTitle(), QStringLiteral("百度违禁词过滤"));
    QCOMPARE(lines_of(win.keywords),
             sl({"Corvane站群", "Corvane泛站群", "天天娱乐城", "传奇私服", "88娱乐城"}));
    QCOMPARE(win.count->text(), QStringLiteral("5"));
    QCOMPARE(win.threads->text(), QStringLiteral("10"));
    QCOMPARE(win.start->text(), QStringLiteral("开始查询"));
    QCOMPARE(control<QLabel>(win.w, "标签1")->text(), QStringLiteral("线程："));
    QCOMPARE(control<QLabel>(win.w, "标签2")->text(), QStringLiteral("个数："));
    QCOMPARE(win.summary->text(), QString());
    // Pixel widths, compared with the header's section sizes for columns 0 to 3.
    const int widths[] = {50, 130, 150, 150};
    const QStringList headers = sl({"ID", "关键词", "状态", "线程ID"});
    for (int c = 0; c < 4; ++c) {
      QCOMPARE(win.rows->report_model()->column_title(c), headers[c]);
      QCOMPARE(win.rows->header()->sectionSize(c), widths[c]);
    }
    click(control<QPushButton>(win.w, "按钮2"));
    QCOMPARE(win.keywords->toPlainText(), QString());
    QCOMPARE(win.count->text(), QStringLiteral("0"));
  }

  void default_list_on_ten_threads_then_filter() {
    FakeServer server;
    FakeBaiduSearch baidu(server);
    // Held searches do not answer until release_keywords(), which keeps all five in flight at
    // once.
    for (const char* k : {"Corvane站群", "Corvane泛站群", "88娱乐城"}) baidu.set_keyword(k, {.held = true});
    for (const char* k : {"天天娱乐城", "传奇私服"}) baidu.set_keyword(k, {.censored = true, .held = true});
    // Sends the window's BAIDU_WEB_SEARCH requests to this fake server.
    point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
    HookRecorder hooks;
    Window win(main_);

    click(win.start);
    QCOMPARE(win.start->text(), QStringLiteral("停止查询"));
    QCOMPARE(win.column(0), sl({"1", "2", "3", "4", "5"}));
    QCOMPARE(win.column(1), sl({"Corvane站群", "Corvane泛站群", "天天娱乐城", "传奇私服", "88娱乐城"}));
    // Five keywords, ten threads: all five searches at once, each row noting its own worker.
    QVERIFY(wait_until([&] { return baidu.held_keyword_searches() == 5; }));
    // Five distinct worker numbers and no -1 mean every row carries its own busy note.
    QVERIFY(wait_until([&] {
      std::set<int> workers;
      for (const QString& note : win.column(3)) workers.insert(busy_worker(note));
      return workers.size() == 5 && !workers.count(-1);
    }));
    // While the searches are held, no status has been written.
    QCOMPARE(win.column(2), sl({"", "", "", "", ""}));
    QVERIFY(hooks.messages.empty());

    baidu.release_keywords();
    QVERIFY(wait_until([&] { return win.ended(); }));
    QCOMPARE(win.last_end(), JobEnd::Done);
    // The expected status follows each keyword's setting: the two censored keywords read
    // kCensored, and the rest read kNormal.
    QCOMPARE(win.column(2), (QStringList{kNormal, kNormal, kCensored, kCensored, kNormal}));
    QCOMPARE(win.column(3), (QStringList{kDone, kDone, kDone, kDone, kDone}));
    QCOMPARE(hooks.message_texts(), sl({"处理完毕"}));
    QCOMPARE(hooks.messages[0].caption, QStringLiteral("信息："));
    QCOMPARE(win.start->text(), QStringLiteral("开始查询"));
    // With ten threads but only five keywords, no more than five searches ever ran at once.
    QCOMPARE(baidu.peak_keyword_searches(), 5);
    // A multiset ignores the order of the parallel requests but still catches a keyword searched
    // twice or not at all.
    std::multiset<std::string> searched;
    for (const auto& r : server.requests("/s")) searched.insert(r.param("wd"));
    QCOMPARE(searched, (std::multiset<std::string>{"Corvane站群", "Corvane泛站群", "天天娱乐城", "传奇私服",
                                                   "88娱乐城"}));

    // Double-click: the row's search in the browser; the filter keeps the normal keywords.
    QRect rect = win.rows->visualRect(win.rows->report_model()->index(3, 1));
    // The single click selects the row before the double-click. The expected target is the fake
    // server's /s URL with a percent-encoded wd.
    QTest::mouseClick(win.rows->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(win.rows->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(
        hooks.shell_targets,
        QStringList{QString::fromUtf8(server.base_url() + "/s?wd=%E4%BC%A0%E5%A5%87%E7%A7%81%E6%9C%8D")});
    // "按钮3" keeps only the rows whose status is kNormal, one per line with a final line break, and
    // it updates the count and the summary.
    click(control<QPushButton>(win.w, "按钮3"));
    QCOMPARE(win.keywords->toPlainText(), QStringLiteral("Corvane站群\nCorvane泛站群\n88娱乐城\n"));
    QCOMPARE(win.count->text(), QStringLiteral("3"));
    QCOMPARE(win.summary->text(), QStringLiteral("一共有5关键词，替换完毕还有3个词"));
    save_screenshot(win.w, "banned_filter_after_run");
  }

  void three_threads_make_rows_four_and_five_wait_and_filter_mid_run() {
    FakeServer server;
    FakeBaiduSearch baidu(server);
    const char* keywords[] = {"k1", "k2", "k3", "k4", "k5"};
    for (const char* k : keywords) baidu.set_keyword(k, {.held = true});
    point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
    HookRecorder hooks;
    Window win(main_);
    paste(win.keywords, QStringLiteral("k1\nk2\nk3\nk4\nk5"));
    win.threads->setText(QStringLiteral("3"));

    click(win.start);
    QVERIFY(wait_until([&] { return baidu.held_keyword_searches() == 3; }));
    // A note with a positive worker number on the third row shows that all three threads are
    // taken.
    QVERIFY(wait_until([&] { return busy_worker(win.cell(2, 3)) > 0; }));
    QCOMPARE(win.cell(3, 3), QString());  // rows 4 and 5 wait for a free worker
    QCOMPARE(win.cell(4, 3), QString());
    // Only three searches have reached the server; the other two have not been sent.
    QCOMPARE(server.requests("/s").size(), size_t(3));

    // Filtering now leaves out every row still being checked.
    click(control<QPushButton>(win.w, "按钮3"));
    // Mid-run, no row is normal yet, so filtering leaves an empty box and a summary of 0 out of 5.
    QCOMPARE(win.keywords->toPlainText(), QString());
    QCOMPARE(win.summary->text(), QStringLiteral("一共有5关键词，替换完毕还有0个词"));

    baidu.release_keywords();  // the first three answer; rows 4 and 5 start and are held
    // Rows 4 and 5 have started once two searches are held again and row 5 shows a note.
    QVERIFY(wait_until([&] { return baidu.held_keyword_searches() == 2 && win.cell(4, 3) != QString(); }));
    QCOMPARE(win.column(2).mid(0, 3), (QStringList{kNormal, kNormal, kNormal}));
    // Filtering again now keeps the three rows that have already answered normally.
    click(control<QPushButton>(win.w, "按钮3"));
    QCOMPARE(win.keywords->toPlainText(), QStringLiteral("k1\nk2\nk3\n"));
    QCOMPARE(win.summary->text(), QStringLiteral("一共有5关键词，替换完毕还有3个词"));

    baidu.release_keywords();
    QVERIFY(wait_until([&] { return win.ended(); }));
    // The peak of three shows that the thread limit held throughout the run.
    QCOMPARE(baidu.peak_keyword_searches(), 3);
    QCOMPARE(win.column(2), (QStringList{kNormal, kNormal, kNormal, kNormal, kNormal}));
    QCOMPARE(hooks.message_texts(), sl({"处理完毕"}));
  }

  void a_failed_search_is_neither_normal_nor_censored() {
    FakeServer server;
    FakeBaiduSearch baidu(server);
    baidu.set_keyword("bad", {.fails = true});
    baidu.set_keyword("blocked", {.censored = true});
    point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
    HookRecorder hooks;
    Window win(main_);
    paste(win.keywords, QStringLiteral("good\nbad\nblocked"));
    click(win.start);
    QVERIFY(wait_until([&] { return win.ended(); }));
    // A failed search gets its own status. Filtering drops it and the summary counts it
    // separately.
    QCOMPARE(win.column(2), (QStringList{kNormal, QStringLiteral("查询失败"), kCensored}));
    click(control<QPushButton>(win.w, "按钮3"));
    QCOMPARE(win.keywords->toPlainText(), QStringLiteral("good\n"));
    QCOMPARE(win.summary->text(), QStringLiteral("一共有3关键词，替换完毕还有1个词，查询失败1个"));
  }

  // With requests.conf asking for a retry, a refusal answered once is tried again and counts;
  // a keyword the service keeps refusing reads "频率受限", neither normal nor failed.
  void refused_searches_are_retried_then_rate_limited() {
    FakeServer server;
    FakeBaiduSearch baidu(server);
    FakeRateLimiter limiter(server);
    // Per the test's comment, "once" is refused a single time, and "always" (count -1) keeps being
    // refused.
    limiter.refuse("once", 1, 503, "0");
    limiter.refuse("always", -1, 429, "0");
    point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
    // With two retries, "always" is refused three times in all. Added to the one refusal of
    // "once", that gives the 1 + 3 checked below.
    write_file(services_->folder().file("requests.conf"), "retries = 2\n");
    HookRecorder hooks;
    Window win(main_);
    paste(win.keywords, QStringLiteral("good\nonce\nalways"));
    click(win.start);
    QVERIFY(wait_until([&] { return win.ended(); }));
    QCOMPARE(win.column(2), (QStringList{kNormal, kNormal, QStringLiteral("频率受限")}));
    QCOMPARE(limiter.refused(), 1 + 3);  // "always": the search and both retries
    click(control<QPushButton>(win.w, "按钮3"));
    QCOMPARE(win.keywords->toPlainText(), QStringLiteral("good\nonce\n"));
    QCOMPARE(win.summary->text(), QStringLiteral("一共有3关键词，替换完毕还有2个词，频率受限1个"));
  }

  void stop_lets_started_checks_finish_and_restart_begins_at_row_one() {
    FakeServer server;
    FakeBaiduSearch baidu(server);
    for (const char* k : {"s1", "s2", "s3", "s4", "s5"}) baidu.set_keyword(k, {.held = true});
    point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
    HookRecorder hooks;
    Window win(main_);
    paste(win.keywords, QStringLiteral("s1\ns2\ns3\ns4\ns5"));
    win.threads->setText(QStringLiteral("2"));
    click(win.start);
    QVERIFY(wait_until([&] { return baidu.held_keyword_searches() == 2; }));

    click(win.start);  // stop: nothing new is dispatched, the two checks under way go on
    QCOMPARE(win.start->text(), QStringLiteral("开始查询"));
    // The task stays active after the stop, because the two checks already under way go on.
    QVERIFY(win.w->task()->active());
    baidu.release_keywords();
    QVERIFY(wait_until([&] { return win.ended(); }));
    QCOMPARE(win.last_end(), JobEnd::Stopped);
    // Rows 3 to 5 were never dispatched, so their status and note cells stay empty.
    QCOMPARE(win.column(2), (QStringList{kNormal, kNormal, {}, {}, {}}));
    QCOMPARE(win.column(3), (QStringList{kDone, kDone, {}, {}, {}}));
    QCOMPARE(server.requests("/s").size(), size_t(2));
    QVERIFY(hooks.messages.empty());  // a stopped run shows no end message

    // A new run starts from row 1 of the new list.
    server.clear_log();
    paste(win.keywords, QStringLiteral("n1\nn2\nn3"));
    click(win.start);
    // The first run's end is already counted, so ends->size() == 2 is what shows that the new run
    // has finished.
    QVERIFY(wait_until([&] { return win.ended() && win.ends->size() == 2; }));
    // IDs start again at 1 for the three rows of the new list.
    QCOMPARE(win.column(0), sl({"1", "2", "3"}));
    QCOMPARE(win.column(1), sl({"n1", "n2", "n3"}));
    QCOMPARE(win.column(2), (QStringList{kNormal, kNormal, kNormal}));
    QCOMPARE(server.requests("/s").size(), size_t(3));
    QCOMPARE(hooks.message_texts(), sl({"处理完毕"}));
  }

  // An empty list, or a thread count no check could start under, would make a run that never
  // ends: both are refused at the start, and a count fixed afterwards runs to the end.
  void empty_list_and_no_thread_are_refused_at_the_start() {
    FakeServer server;
    FakeBaiduSearch baidu(server);
    point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
    HookRecorder hooks;
    Window win(main_);
    // Clearing the list first makes the next start meet an empty list.
    click(control<QPushButton>(win.w, "按钮2"));
    click(win.start);
    QCOMPARE(hooks.message_texts(), sl({"请先填写要检测的关键词，一行一个。"}));
    QVERIFY(!win.w->task()->active());

    hooks.messages.clear();
    paste(win.keywords, QStringLiteral("a\nb"));
    win.threads->setText(QStringLiteral("零"));  // no digits
    click(win.start);
    // The thread-count refusal shows its own message, and nothing starts.
    QCOMPARE(hooks.message_texts(), sl({"线程数要填一个不小于1的整数（例如10），请改好后再开始。"}));
    QVERIFY(!win.w->task()->active());
    // A refused start adds no rows and sends no request.
    QCOMPARE(win.rows->lv_row_count(), 0);
    QCOMPARE(server.request_count(), size_t(0));

    hooks.messages.clear();
    win.threads->setText(QStringLiteral("1"));
    click(win.start);
    QVERIFY(wait_until([&] { return win.ended(); }));
    QCOMPARE(win.last_end(), JobEnd::Done);
    // Two requests, one for each keyword, with a single thread.
    QCOMPARE(server.requests("/s").size(), size_t(2));
    QCOMPARE(hooks.message_texts(), sl({"处理完毕"}));
  }
};

// This main keeps program-wide services in force, sets up the test screens and Chinese, and then
// runs every slot above through QTest.
TESSALY_GUI_TEST_MAIN(BannedFilterTest)
#include "test_banned_filter.moc"
