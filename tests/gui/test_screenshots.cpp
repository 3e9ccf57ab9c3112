// Renders the main window (each of its ten pages) and every tool window to PNG files in the
// build folder's screenshots/ folder, for looking at the layouts without a display. Every page
// of the main window must show something; empty tool windows are listed.
#include <QDir>
#include <QImage>
#include <QStyleFactory>
#include <QTabWidget>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineView>

#include <sys/stat.h>
#include <ctime>

#include "core/store/store.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "fakes/baidu_ping.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "fakes/keyword_sites.h"
#include "fakes/web_pages.h"
#include "gui/report_list.h"
#include "gui/support/browser_test.h"
#include "gui/support/gui_test.h"
#include "gui/tool_window.h"
#include "gui/worker_task.h"
#include "links/crawler_browser_window.h"
#include "monitor/monitor_window.h"
#include "research/collection_window.h"
#include "research/inclusion_page.h"
#include "research/ping_page.h"
#include "shell/main_window.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Takes the folder above the test executable's own folder, creates screenshots/ inside it (mkpath
// also succeeds when it already exists) and returns that path. It runs on every save, so a folder
// removed during the run is made again.
QString screenshot_folder() {
  QDir dir(QCoreApplication::applicationDirPath());
  dir.cdUp();  // the build folder
  dir.mkpath(QStringLiteral("screenshots"));
  return dir.filePath(QStringLiteral("screenshots"));
}

// Grabs the window and saves it; true when the picture is more than one flat colour.
bool shoot(QWidget* window, const QString& name) {
  // The 30 ms wait lets queued layout and paint events run before the grab, so the picture shows
  // the final layout and not a half-drawn one.
  QTest::qWait(30);  // let layouts settle and pending paints run
  QImage image = window->grab().toImage();
  // A picture whose size differs from the window's, or one that cannot be written, ends the whole
  // run through qFatal instead of failing only the current check.
  if (image.size() != window->size() ||
      !image.save(screenshot_folder() + QChar(u'/') + name + QStringLiteral(".png")))
    qFatal("could not save the picture of %s", qPrintable(name));
  // Samples every seventh pixel in both directions and stops once three colours are seen, because
  // only "more than one" matters. An 800×600 window gives at most 115 × 86 = 9,890 samples.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height() && colours.size() < 3; y += 7)
    for (int x = 0; x < image.width() && colours.size() < 3; x += 7) colours.insert(image.pixel(x, y));
  // A window painted in one flat colour at every sampled point returns false. Detail that lies
  // only between the sample points is not seen.
  return colours.size() > 1;
}

// Sixty days of daily checks over a dozen domains, with the changes the monitoring is for: a
// domain the search engine dropped, one that halved, a site down for days, a hijacked title, a
// domain about to expire and a keyword newly censored.
void seed_cluster(store::Store& s, std::int64_t now) {
  constexpr std::int64_t kDay = 86'400;
  const char* const domains[] = {"tessaly.cn", "tessaly.com.cn", "news.tessaly.cn", "shop.tessaly.cn",
                                 "zhan1.com",  "zhan2.com",      "zhan3.net",       "zhan4.cn",
                                 "zhan5.com",  "blog-site.com",  "old-site.net",    "new-site.cn"};
  // Each call records one finished run: it begins a run of the tool at time at, stamps every
  // result with that tool, time and run id, writes them, and ends the run 600 seconds later.
  auto add = [&](store::Tool tool, std::int64_t at, std::vector<store::ItemResult> results) {
    auto run = s.begin_run(tool, "seed", at);
    for (store::ItemResult& r : results) {
      r.tool = tool;
      r.at = at;
      r.run = run.value;
    }
    QVERIFY(s.write_results(results).ok());
    QVERIFY(s.end_run(run.value, store::RunEnd::Done, at + 600).ok());
  };
  for (int d = 0; d < 60; ++d) {
    // Day d sits (60 − d) days back plus one hour. d = 0 is 60 days before now plus an hour; d =
    // 59 is now − 86,400 + 3,600, which is 23 hours before now.
    const std::int64_t at = now - (60 - d) * kDay + 3600;
    std::vector<store::ItemResult> inclusion, access, whois, ip;
    for (int k = 0; k < 12; ++k) {
      const std::string domain = domains[k];
      // The value stays within −5..5. For example, d = 0 and k = 1 give 13 % 11 − 5 = −3.
      const int wave = (d * 7 + k * 13) % 11 - 5;  // a little up and down from day to day
      // The total is a base of (k + 2) × 900, a slow rise of d × (k % 4 + 1) × 11, and the wave
      // times 17. For k = 0 and d = 0 the wave is −5, so the total is 1,800 + 0 − 85 = 1,715.
      std::int64_t total = (k + 2) * 900 + d * (k % 4 + 1) * 11 + wave * 17;
      // zhan3.net falls to zero pages only on the last day, which makes it the dropped domain.
      if (domain == "zhan3.net" && d == 59) total = 0;
      // From day 45, old-site.net is scaled by (60 − d)/30: d = 45 gives half and d = 59 gives
      // 1/30. Multiplying before dividing keeps the integer result from collapsing to zero.
      if (domain == "old-site.net" && d >= 45) total = total * (60 - d) / 30;
      store::ItemResult r;
      r.item = domain;
      r.total = total;
      r.day = std::max<std::int64_t>(0, (k + 3) * 2 + wave);
      r.week = (k + 3) * 14 + wave * 3 + d % 9;
      r.links = (k + 1) * 120 + d;
      inclusion.push_back(r);
      store::ItemResult a;
      a.item = domain;
      // zhan2.com is down for the last four days (56 to 59). zhan4.cn fails on the days where d %
      // 17 == 5, which are 5, 22, 39 and 56.
      const bool down = (domain == "zhan2.com" && d >= 56) || (domain == "zhan4.cn" && d % 17 == 5);
      a.outcome = down ? store::Outcome::Failed : store::Outcome::Result;
      a.detail = down ? "HTTP 502" : "";
      a.reachable = !down;
      // Only shop.tessaly.cn on the last day gets the foreign gambling title. Every other domain
      // and day keeps a numbered "站群示例N号站 - 首页" title.
      a.title =
          gbk(domain == "shop.tessaly.cn" && d == 59 ? "澳门娱乐城 - 在线高清电影免费看"
                                                     : "站群示例" + std::to_string(k + 1) + "号站 - 首页");
      access.push_back(a);
      store::ItemResult w;
      w.item = domain;
      w.registrar = gbk("阿里云计算有限公司");
      // Expiry months cycle from 01 to 09 through 1 + k % 9. For example, k = 10 gives 2027-02-15.
      w.expires = domain == "zhan5.com" ? "" : "2027-0" + std::to_string(1 + k % 9) + "-15";
      if (domain == "zhan5.com") {
        // zhan5.com's expiry is instead 12 days after now, written as a UTC date.
        const std::time_t soon = static_cast<std::time_t>(now + 12 * kDay);
        std::tm tm{};
        gmtime_r(&soon, &tm);
        // Sixteen bytes hold "YYYY-MM-DD" and its terminator, which take eleven.
        char date[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
        w.expires = date;
      }
      whois.push_back(w);
      store::ItemResult i;
      i.item = domain;
      i.ip = "103.45.6." + std::to_string(10 + k);
      ip.push_back(i);
    }
    // The run times are spaced so no two runs overlap on one day: inclusion at at, access at +600,
    // whois at +1200, ip at +1800 and banned at +2400, and each run lasts 600 seconds.
    add(store::Tool::Inclusion, at, inclusion);
    add(store::Tool::Access, at + 600, access);
    // Whois runs on days 3, 10, …, 52 and also on day 59, so the last day carries a whois check
    // too.
    if (d % 7 == 3 || d == 59) add(store::Tool::Whois, at + 1200, whois);
    // IP checks run on days 0, 14, 28, 42 and 56.
    if (d % 14 == 0) add(store::Tool::Ip, at + 1800, ip);
    store::ItemResult keyword;
    keyword.item = gbk("高清电影");
    // The keyword is marked censored only on the final day, which makes it the newly censored
    // keyword.
    keyword.censored = d == 59;
    add(store::Tool::Banned, at + 2400, {keyword});
  }
}

}  // namespace

// The fake servers are members, so the endpoints pointed at them in initTestCase stay served for
// every test in the class.
class ScreenshotTest : public QObject {
  Q_OBJECT
  // The embedded browsers show fake pages (nothing reaches the internet).
  fakes::FakeServer ping_site_, keyword_site_, web_site_;
  // ping_ is declared after ping_site_, so members are initialised in that order and ping_site_
  // already exists when ping_ is built on it.
  fakes::FakeBaiduPing ping_{ping_site_};

 private Q_SLOTS:
  void initTestCase() {
    // Fusion gives the same look on every platform, so the pictures do not depend on the desktop's
    // default style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    fakes::add_wordlib_site(keyword_site_);
    fakes::serve_page(
        web_site_, "/", "百度一下，你就知道",
        "<h1>百度一下</h1><p><a href=\"/news\">新闻</a> <a href=\"/news\" target=\"_blank\">贴吧</a></p>");
    // Each named endpoint is pointed at one of the fake servers, so the embedded browsers load
    // fake pages.
    fakes::point_endpoints({{"BAIDU_PING", &ping_site_},
                            {"WORDLIB_HOME", &keyword_site_},
                            {"WORDLIB_SEARCH", &keyword_site_},
                            {"AIZHAN_LOGIN", &keyword_site_},
                            {"AIZHAN_KEYWORDS", &keyword_site_},
                            {"BAIDU_HOME", &web_site_},
                            {"PRODUCT_HOME", &web_site_},
                            {"PRODUCT_HOME_ALT", &web_site_}});
  }

  void main_window_pages() {
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* tabs = control<QTabWidget>(&w, "高级选择夹1");
    // Every tab of the main window's tab widget must produce a picture with more than one colour.
    for (int page = 0; page < tabs->count(); ++page) {
      tabs->setCurrentIndex(page);
      QVERIFY(shoot(&w, QStringLiteral("main_page%1").arg(page)));
    }
    // The vocabulary page after a run with its defaults.
    HookRecorder hooks;
    tabs->setCurrentIndex(3);
    click(control<QAbstractButton>(&w, "按钮开始生成"));
    // The wait ends once the hook recorder has caught at least one message from the generation.
    QVERIFY(wait_until([&] { return !hooks.messages.empty(); }));
    QVERIFY(shoot(&w, QStringLiteral("main_page3_generated")));
  }

  void tool_windows() {
    HookRecorder hooks;  // the link tool asks for its templates
    MainWindow main;
    QStringList empty;
    // Tool windows 1 to 35 are opened in turn. A flat picture is listed rather than failing the
    // test.
    for (int index = 1; index <= 35; ++index) {
      ToolWindow* w = open_tool_window(index, &main);
      QVERIFY(w);
      QVERIFY(QTest::qWaitForWindowExposed(w));
      // The index is zero-padded to two digits, so window 6 is saved as window06, matching the
      // later window06_* pictures.
      if (!shoot(w, QStringLiteral("window%1").arg(index, 2, 10, QChar(u'0'))))
        empty << QString::number(index);
      w->close();
    }
    // Windows whose tools are not built yet are empty frames.
    if (!empty.isEmpty()) qInfo("empty windows: %s", qPrintable(empty.join(QStringLiteral(", "))));
  }

  // The three browser tools after a run.
  void browser_tools_after_a_run() {
    MainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    HookRecorder hooks;

    click(control<QPushButton>(&main, "按钮8"));
    paste(control<LineBox>(&main, "编辑框1"), QStringLiteral("www.tessaly.cn\nwww.tessaly.com.cn"));
    click(control<QPushButton>(&main, "按钮开始提交"));
    auto* ping = main.findChild<PingPage*>();
    // The ping page gets up to 30 seconds to return to Idle before its browser view is waited on
    // and shot.
    QVERIFY(wait_until([&] { return ping->state() == JobState::Idle; }, 30000));
    wait_until_drawn(control<QWebEngineView>(&main, "超文本浏览框2"));
    QVERIFY(shoot(&main, QStringLiteral("main_page4_after_ping")));

    ToolWindow* collection = open_tool_window(CollectionWindow::kWindow, &main);
    // The collection window's browser must reach "/" and finish drawing before the login picture
    // is taken.
    QVERIFY(wait_for_page(control<QWebEngineView>(collection, "超文本浏览框1"), QStringLiteral("/")));
    wait_until_drawn(control<QWebEngineView>(collection, "超文本浏览框1"));
    QVERIFY(shoot(collection, QStringLiteral("window06_login")));
    // The toolbar action is triggered before collection starts. The window must then be idle
    // within 30 seconds.
    collection->findChild<QAction*>(QStringLiteral("工具条1_1"))->trigger();
    click(control<QPushButton>(collection, "按钮开始采集"));
    QVERIFY(wait_until_idle(collection, 30000));
    QVERIFY(shoot(collection, QStringLiteral("window06_after_collection")));
    collection->close();

    ToolWindow* crawler = open_tool_window(CrawlerBrowserWindow::kWindow, &main);
    // The crawler window is shot once its browser has loaded "/" and drawn it.
    QVERIFY(wait_for_page(control<QWebEngineView>(crawler, "超文本浏览框1"), QStringLiteral("/")));
    wait_until_drawn(control<QWebEngineView>(crawler, "超文本浏览框1"));
    QVERIFY(shoot(crawler, QStringLiteral("window26_after_visit")));
    crawler->close();
  }

  // The monitoring window on sixty days of a cluster's checks, with a domain's charts (one of
  // the README's pictures).
  void monitoring_on_a_seeded_history() {
    FreshServices<Services> services;  // with the seeded store
    const std::string db = services.folder().file("monitor.db");
    {
      // The store opened here belongs to this inner block and goes out of scope before
      // services.store() is configured with the same file.
      auto opened = store::open_store(db);
      QVERIFY2(opened.ok(), opened.error.c_str());
      // Fixed days, so that the picture stays the same from one rendering to the next.
      seed_cluster(*opened.value, 1'728'032'400);  // 2024-10-04 09:00 UTC
    }
    services.store().configure(db, true);
    // A schedule, two channels and an outbox for the other tabs.
    QVERIFY(write_file(services.folder().file("schedule.conf"),
                       "# every morning\ndaily 06:00 inclusion domains.txt\nhourly access domains.txt\n"
                       "weekly mon 07:30 whois domains.txt\n"));
    const std::string channels = services.folder().file("channels.conf");
    QVERIFY(write_file(channels,
                       "[ops]\ntype = wecom\nurl = https://qyapi.example/cgi-bin/webhook/send?key=K1\n\n"
                       "[night]\ntype = dingtalk\nurl = https://oapi.example/robot/send?access_token=T1\n"
                       "secret = S1\n"));
    ::chmod(channels.c_str(), 0600);
    {
      auto opened = store::open_store(db);
      store::OutboxMessage digest;
      digest.channel = "ops";
      digest.kind = "digest";
      digest.title = "站群监控：3条新提醒 2024-10-04 07:00";
      digest.body = digest.title;
      digest.alerts = 3;
      // This time is 7,200 seconds before the seeding time 1,728,032,400, which matches the two
      // hours between the title's 07:00 and the seeded 09:00.
      digest.created = 1'728'025'200;
      store::OutboxMessage waiting = digest;
      waiting.channel = "night";
      QVERIFY(opened.value->add_outbox({digest, waiting}).ok());
      // Both messages are claimed under the name "shot", and each one is settled under that same
      // name.
      auto claimed = opened.value->claim_outbox("shot", digest.created, digest.created + 600, false);
      QVERIFY(claimed.ok());
      for (store::OutboxMessage m : claimed.value) {
        m.attempts = 1;
        m.last_attempt = digest.created;
        // ops ends up Delivered. night keeps its state with an HTTP 502 reason and a retry 60
        // seconds later, so the outbox tab shows one of each.
        if (m.channel == "ops") {
          m.state = store::OutboxState::Delivered;
          m.finished = digest.created;
        } else {
          m.reason = "HTTP 502";
          m.next_attempt = digest.created + 60;
        }
        QVERIFY(opened.value->settle_outbox(m, "shot").ok());
      }
    }
    MainWindow main;
    // qobject_cast yields null if the window is not a MonitorWindow, and the QVERIFY below catches
    // that.
    auto* w = qobject_cast<MonitorWindow*>(open_tool_window(MonitorWindow::kWindow, &main));
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* domains = control<ReportList>(w, "超级列表框域名");
    // Twelve rows means all of the seeded domains have loaded.
    QVERIFY(wait_until([&] { return domains->lv_row_count() == 12; }));
    const int row = domains->lv_find_row("old-site.net");
    // The spy is made before the click, so a history_shown signal sent right away is still
    // counted.
    QSignalSpy drawn(w, &MonitorWindow::history_shown);
    QTest::mouseClick(domains->viewport(), Qt::LeftButton, {},
                      domains->visualRect(domains->report_model()->index(row, 0)).center());
    QVERIFY(wait_until([&] { return drawn.count() > 0; }));
    QVERIFY(shoot(w, QStringLiteral("window35_monitor")));
    // The outbox, the schedule and the channels.
    auto* tabs = control<QTabWidget>(w, "选择夹1");
    const char* pages[][2] = {{"发送记录", "window35_outbox"},
                              {"定时检查", "window35_schedule"},
                              {"通知通道", "window35_channels"}};
    // Tabs are found by their text rather than their position. If no tab matches, the current tab
    // stays and is shot under the new name.
    for (const auto& [tab, name] : pages) {
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QString::fromUtf8(tab)) tabs->setCurrentIndex(i);
      QVERIFY(shoot(w, QString::fromUtf8(name)));
    }
    w->close();
  }

  // The inclusion page after a run against the fake search (one of the README's pictures).
  void inclusion_after_a_run() {
    fakes::FakeServer search;
    fakes::FakeBaiduSearch baidu(search);
    // The four values per site are the strings the fake search returns for that site.
    baidu.set_site("tessaly.cn", {"约12,400", "36", "约215", "约3,980"});
    baidu.set_site("tessaly.com.cn", {"约8,730", "12", "96", "约1,204"});
    baidu.set_site("news.tessaly.cn", {"约2,150", "4", "31", "约560"});
    baidu.set_site("shop.tessaly.cn", {"417", "0", "9", "88"});
    fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &search}});
    MainWindow main;
    main.resize(1000, 560);  // wide enough for every column of the results
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    click(control<QPushButton>(&main, "按钮9"));
    auto* domains = control<LineBox>(&main, "编辑框域名框");
    // Clearing the box first means the pasted list replaces whatever the page filled in.
    domains->clear();
    paste(domains,
          QStringLiteral("tessaly.cn\ntessaly.com.cn\nnews.tessaly.cn\nshop.tessaly.cn\nnew-site.cn"));
    click(control<QPushButton>(&main, "按钮收录开始查询"));
    // The run gets up to 60 seconds for the inclusion task to stop being active.
    QVERIFY(wait_until([&] { return !main.findChild<InclusionPage*>()->task()->active(); }, 60000));
    QVERIFY(shoot(&main, QStringLiteral("main_inclusion_after_run")));
  }
};

TESSALY_GUI_TEST_MAIN(ScreenshotTest)
#include "test_screenshots.moc"
