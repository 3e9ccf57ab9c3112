// The monitoring window on a seeded history, as a user meets it: opened from the toolbox and the
// menu, a row per domain with the alerts standing out, the filters, a domain's charts on a time
// axis of whole days with its timeline, the exports' bytes, and the alert rules kept in the
// store; the age of the newest result and a refresh when another process recorded; the columns
// read first in view at 1280 px; store errors in Chinese that keep the window on its screen; and
// a window run of a tool recorded beside its own results (also when the store fails: its
// results stay, one message says why).
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSpinBox>

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include "core/store/store.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "fakes/alert_robots.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "fakes/sites.h"
#include "gui/gbk_qt.h"
#include "gui/report_list.h"
#include "gui/support/gui_test.h"
#include "monitor/alert_states.h"
#include "monitor/channels.h"
#include "monitor/monitor_window.h"
#include "shell/main_window.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::test;
using store::ItemResult;
using store::Outcome;
using store::Tool;

namespace {

constexpr std::int64_t kDay = 86'400;

QString cell(const ReportList* list, int row, int column) { return from_gbk(list->lv_get_cell(row, column)); }

// The first cells of every row of a list.
QStringList column_of(const ReportList* list, int column) {
  QStringList out;
  for (int r = 0; r < list->lv_row_count(); ++r) out << cell(list, r, column);
  return out;
}

// Writes one run of `tool` at `at` with a result per domain, filled by `fill`.
void add_run(store::Store& s, Tool tool, std::int64_t at, const std::vector<const char*>& domains,
             const std::function<void(ItemResult&)>& fill = {}) {
  auto run = s.begin_run(tool, "seed", at);
  std::vector<ItemResult> results;
  for (const char* domain : domains) {
    ItemResult r;
    r.tool = tool;
    r.item = domain;
    r.at = at;
    r.run = run.value;
    r.total = 10;
    if (fill) fill(r);
    results.push_back(r);
  }
  QVERIFY(s.write_results(results).ok());
  QVERIFY(s.end_run(run.value, store::RunEnd::Done, at).ok());
}

// Whether a column of the list ends inside its viewport (scrolled to the left).
bool column_in_view(const ReportList* list, int column) {
  const QHeaderView* h = list->header();
  return !h->isSectionHidden(column) &&
         h->sectionViewportPosition(column) + h->sectionSize(column) <= list->viewport()->width();
}

void click_row(ReportList* list, int row) {
  const QRect at = list->visualRect(list->report_model()->index(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
}

// Five daily runs of each tool ending yesterday: a.com's total falls from 1000 to 400 on the
// last day and its domain expires in ten days; b.com was unreachable on the last two checks;
// c.net is steady; the keyword "禁词" became censored.
void seed(store::Store& s, std::int64_t now) {
  const std::int64_t first = now - 5 * kDay;
  const std::time_t in_ten_days = static_cast<std::time_t>(now + 10 * kDay);
  std::tm tm{};
  gmtime_r(&in_ten_days, &tm);
  char expires[16];
  std::strftime(expires, sizeof expires, "%Y-%m-%d", &tm);
  for (int d = 0; d < 5; ++d) {
    const std::int64_t at = first + d * kDay;
    auto add = [&](Tool tool, const std::function<void(std::vector<ItemResult>&, store::RunId)>& fill) {
      auto run = s.begin_run(tool, "seed", at);
      std::vector<ItemResult> results;
      fill(results, run.value);
      for (ItemResult& r : results) {
        r.tool = tool;
        r.at = at;
        r.run = run.value;
      }
      QVERIFY(s.write_results(results).ok());
      QVERIFY(s.end_run(run.value, store::RunEnd::Done, at + 60).ok());
    };
    add(Tool::Inclusion, [&](std::vector<ItemResult>& out, store::RunId) {
      for (auto [domain, total] :
           {std::pair<const char*, int>{"a.com", d == 4 ? 400 : 1000}, {"b.com", 50}, {"c.net", 10 + d}}) {
        ItemResult r;
        r.item = domain;
        r.total = total;
        r.day = d + 1;
        r.week = 7 * (d + 1);
        r.links = 5;
        out.push_back(r);
      }
    });
    add(Tool::Access, [&](std::vector<ItemResult>& out, store::RunId) {
      for (auto [domain, title] : {std::pair<const char*, const char*>{"a.com", "甲站首页"},
                                   {"b.com", d >= 3 ? "" : "乙站"},
                                   {"c.net", "丙站"}}) {
        ItemResult r;
        r.item = domain;
        r.outcome = *title ? Outcome::Result : Outcome::Failed;
        r.reachable = *title != 0;
        r.title = gbk(title);
        out.push_back(r);
      }
    });
    add(Tool::Whois, [&](std::vector<ItemResult>& out, store::RunId) {
      ItemResult r;
      r.item = "a.com";
      r.registrar = "Reg";
      r.expires = expires;
      out.push_back(r);
    });
    add(Tool::Ip, [&](std::vector<ItemResult>& out, store::RunId) {
      ItemResult r;
      r.item = "a.com";
      r.ip = "1.2.3.4";
      out.push_back(r);
    });
    add(Tool::Banned, [&](std::vector<ItemResult>& out, store::RunId) {
      ItemResult r;
      r.item = gbk("禁词");
      r.censored = d == 4;
      out.push_back(r);
    });
  }
}

}  // namespace

class MonitorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempFolder> folder_;
  std::string db_;
  std::int64_t now_ = 0;
  // Each test's own, recording into the seeded store.
  std::unique_ptr<FreshServices<Services>> services_;

  // Waits for the window's rows.
  static bool refreshed(MonitorWindow* w) {
    return wait_until(
        [w] { return control<QLabel>(w, "标签状态")->text().startsWith(QStringLiteral("共")); });
  }

 private Q_SLOTS:
  void initTestCase() {
    folder_ = std::make_unique<TempFolder>();
    db_ = folder_->file("seeded.db");
    now_ = store::now_seconds();
    auto opened = store::open_store(db_);
    QVERIFY2(opened.ok(), opened.error.c_str());
    seed(*opened.value, now_);
  }
  void init() {
    services_ = std::make_unique<FreshServices<Services>>();
    services_->store().configure(db_, true);
  }
  void cleanup() {
    QVERIFY(workers_ended());
    services_.reset();
    // Every test starts from the default rules.
    auto opened = store::open_store(db_);
    QVERIFY(opened.ok() && opened.value->save_alert_rules(store::default_alert_rules()).ok());
  }

  void rows_alerts_and_filters() {
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QCOMPARE(w->windowTitle(), QStringLiteral("站群监控"));
    QVERIFY(refreshed(w));
    auto* domains = control<ReportList>(w, "超级列表框域名");
    QCOMPARE(column_of(domains, 0), sl({"a.com", "b.com", "c.net"}));
    // a.com: the newest counts, the fall since the previous run, its title, IP and expiry.
    QStringList a;
    for (int c = 0; c < 11; ++c) a << cell(domains, 0, c);
    QCOMPARE(a.mid(0, 9), sl({"a.com", "400", "5", "35", "5", "-600", "正常", "甲站首页", "1.2.3.4"}));
    QCOMPARE(a[10], QStringLiteral("收录下降，即将到期"));
    QCOMPARE(cell(domains, 1, 6), QStringLiteral("无法访问"));
    QCOMPARE(cell(domains, 1, 10), QStringLiteral("无法访问"));
    QCOMPARE(cell(domains, 2, 5), QStringLiteral("+1"));
    // Rows with alerts stand out.
    QVERIFY(domains->report_model()->is_highlighted(0));
    QVERIFY(domains->report_model()->is_highlighted(1));
    QVERIFY(!domains->report_model()->is_highlighted(2));
    // Every alert below, the keyword's too.
    auto* alerts = control<ReportList>(w, "超级列表框报警");
    QCOMPARE(column_of(alerts, 0), sl({"a.com", "a.com", "b.com", "禁词"}));
    QCOMPARE(column_of(alerts, 1), sl({"收录下降", "即将到期", "无法访问", "新屏蔽词"}));
    QCOMPARE(cell(alerts, 0, 2), QStringLiteral("收录总数从1000降到400（-60%）"));

    // A title, committed by an input method as Chinese is typed.
    auto* filter = control<QLineEdit>(w, "编辑框筛选");
    filter->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("丙站"));
    QCoreApplication::sendEvent(filter, &commit);
    QCOMPARE(column_of(domains, 0), sl({"c.net"}));
    filter->clear();
    // The alert filter, as the keyboard moves through it: the domains with any alert, then
    // those with an alert of one rule (and only that rule's alerts below).
    auto* by_alert = control<QComboBox>(w, "组合框报警");
    by_alert->setFocus();
    QTest::keyClick(by_alert, Qt::Key_Down);
    QCOMPARE(by_alert->currentText(), QStringLiteral("有报警的域名"));
    QCOMPARE(column_of(domains, 0), sl({"a.com", "b.com"}));
    QCOMPARE(column_of(alerts, 0), sl({"a.com", "a.com", "b.com", "禁词"}));
    QTest::keyClick(by_alert, Qt::Key_Down);
    QCOMPARE(by_alert->currentText(), QStringLiteral("收录下降"));
    QCOMPARE(column_of(domains, 0), sl({"a.com"}));
    QCOMPARE(column_of(alerts, 1), sl({"收录下降"}));
    QTest::keyClick(by_alert, Qt::Key_Up);
    type_text(filter, QStringLiteral("B.COM"));
    QCOMPARE(column_of(domains, 0), sl({"b.com"}));
    QCOMPARE(column_of(alerts, 0), sl({"b.com"}));

    // The menu opens the same window.
    w->close();
    QVERIFY(wait_until([] { return open_window(MonitorWindow::kWindow) == nullptr; }));
    QMenuBar* bar = main.menuBar();
    auto* menu = control<QMenu>(bar, "菜单工具");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QVERIFY(wait_until([&] { return menu->isVisible(); }));
    QAction* entry = menu->findChild<QAction*>(QStringLiteral("菜单站群监控"));
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("站群监控"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    QVERIFY(wait_until(
        [] { return qobject_cast<MonitorWindow*>(open_window(MonitorWindow::kWindow)) != nullptr; }));
  }

  void a_domains_history_as_charts_and_the_exports() {
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    auto* domains = control<ReportList>(w, "超级列表框域名");
    QSignalSpy drawn(w, &MonitorWindow::history_shown);
    click_row(domains, 1);  // b.com
    QVERIFY(wait_until([&] { return drawn.count() > 0; }));
    const QList<QAbstractSeries*> inclusion = control<QChartView>(w, "图表收录")->chart()->series();
    QCOMPARE(inclusion.size(), 3);
    QCOMPARE(inclusion[0]->name(), QStringLiteral("总收录"));
    for (QAbstractSeries* s : inclusion) QCOMPARE(static_cast<QLineSeries*>(s)->count(), 5);
    QCOMPARE(static_cast<QLineSeries*>(inclusion[1])->at(4).y(), 5.0);  // the last 24-hour count
    const QList<QAbstractSeries*> access = control<QChartView>(w, "图表访问")->chart()->series();
    QCOMPARE(static_cast<QScatterSeries*>(access[0])->count(), 3);  // up
    QCOMPARE(static_cast<QScatterSeries*>(access[1])->count(), 2);  // down
    QCOMPARE(control<QLabel>(w, "标签走势")->text(), QStringLiteral("b.com：5次收录查询，5次访问检查"));
    // A time axis of whole days: from the midnight before the first check, every tick a midnight.
    for (const char* chart : {"图表收录", "图表访问"}) {
      auto* time =
          qobject_cast<QDateTimeAxis*>(control<QChartView>(w, chart)->chart()->axes(Qt::Horizontal).value(0));
      QVERIFY(time && time->isVisible());
      const QDateTime first = QDateTime::fromSecsSinceEpoch(now_ - 5 * kDay);
      QCOMPARE(time->min(), first.date().startOfDay());
      QCOMPARE(time->max().time(), QTime(0, 0));
      const qint64 days = time->min().daysTo(time->max());
      QVERIFY(days >= 5);
      QCOMPARE(days % (time->tickCount() - 1), 0);
      QVERIFY(!control<QLabel>(w, (std::string("标签暂无数据") + chart).c_str())->isVisible());
    }
    // The timeline beside the charts: b.com's one title.
    auto* timeline = control<ReportList>(w, "超级列表框变化");
    QCOMPARE(column_of(timeline, 1), sl({"网站标题：乙站"}));
    QVERIFY(drain_posted_events());  // the charts lay their axes out again
    save_screenshot(w, "monitor");
    // An alert picks its domain, and the charts follow.
    click_row(control<ReportList>(w, "超级列表框报警"), 0);
    QVERIFY(wait_until([&] { return drawn.count() > 1; }));
    QCOMPARE(domains->selected_row(), 0);
    QCOMPARE(control<QLabel>(w, "标签走势")->text(), QStringLiteral("a.com：5次收录查询，5次访问检查"));
    QCOMPARE(column_of(timeline, 1).size(), 2);  // its title, and its whois record
    QVERIFY(
        column_of(timeline, 1).contains(QStringLiteral("域名信息：注册商 Reg，到期 ") + cell(domains, 0, 9)));

    // The exports take the rows shown.
    auto* by_alert = control<QComboBox>(w, "组合框报警");
    by_alert->setFocus();
    QTest::keyClick(by_alert, Qt::Key_Down);  // the domains with an alert
    HookRecorder hooks;
    const std::string csv_path = folder_->file("out.csv"), text_path = folder_->file("out.txt");
    hooks.next_files << from_path(csv_path) << from_path(text_path);
    click(control<QPushButton>(w, "按钮导出CSV"));
    click(control<QPushButton>(w, "按钮导出文本"));
    const std::string csv = read_file(csv_path);
    QVERIFY2(csv.starts_with("\xEF\xBB\xBF域名,总收录,24小时收录,一周收录,百度反链,收录变化,访问,标题,IP,"
                             "到期,报警,最后检查\r\n"
                             "a.com,400,5,35,5,-600,正常,甲站首页,1.2.3.4,"),
             csv.c_str());
    QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 3);  // header and two rows
    QVERIFY(csv.find("\r\nb.com,50,5,35,5,0,无法访问,乙站,,,无法访问,") != std::string::npos);
    const std::string text = read_file(text_path);
    QVERIFY2(
        text.starts_with(gbk("1---域名：a.com---总收录：400---24小时收录：5---一周收录：35---百度反链：5---"
                             "收录变化：-600---访问：正常---标题：甲站首页---IP：1.2.3.4---到期：")),
        text.c_str());
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 2);
    QVERIFY(text.find(gbk("\r\n2---域名：b.com")) != std::string::npos);
    QCOMPARE(hooks.message_texts(), sl({"导出完成", "导出完成"}));
  }

  void alert_rules_are_edited_in_the_window_and_kept_in_the_store() {
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    auto* drop = control<QSpinBox>(w, "编辑框收录下降");
    QCOMPARE(drop->value(), 50);
    QCOMPARE(control<QSpinBox>(w, "编辑框即将到期")->value(), 30);
    drop->selectAll();
    QTest::keyClicks(drop, QStringLiteral("70"));
    click(control<QCheckBox>(w, "选择框即将到期"));
    control<QLabel>(w, "标签状态")->clear();
    click(control<QPushButton>(w, "按钮保存规则"));
    QVERIFY(refreshed(w));

    auto rules = store::open_store(db_).value->alert_rules().value;
    QCOMPARE(rules[static_cast<int>(store::AlertKind::InclusionDrop)].value, 70);
    QVERIFY(!rules[static_cast<int>(store::AlertKind::Expiry)].enabled);
    QVERIFY(rules[static_cast<int>(store::AlertKind::Unreachable)].enabled);
    // a.com's fall of 60 % and its expiry no longer raise alerts.
    auto* domains = control<ReportList>(w, "超级列表框域名");
    QCOMPARE(cell(domains, 0, 10), QString());
    QVERIFY(!domains->report_model()->is_highlighted(0));
    QCOMPARE(column_of(control<ReportList>(w, "超级列表框报警"), 0), sl({"b.com", "禁词"}));

    // A window opened later shows the kept rules.
    w->close();
    QVERIFY(wait_until([] { return open_window(MonitorWindow::kWindow) == nullptr; }));
    auto* again = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(again));
    QCOMPARE(control<QSpinBox>(again, "编辑框收录下降")->value(), 70);
    QVERIFY(!control<QCheckBox>(again, "选择框即将到期")->isChecked());
  }

  // Before a domain is picked, and for a domain with nothing to draw: "暂无数据", no axes (no
  // "01-01-1970"). The header names the program folder and the store, and how old the newest
  // result is; a result another process records shows up by itself.
  void empty_charts_freshness_and_what_another_process_records() {
    TempFolder own;
    const std::string db = own.file("own.db");
    {
      auto s = store::open_store(db);
      QVERIFY(s.ok());
      add_run(*s.value, Tool::Whois, now_ - 3 * kDay, {"whois-only.com"}, [](ItemResult& r) {
        r.total.reset();
        r.registrar = "Reg";
        r.expires = "2031-02-03";
      });
    }
    services_->store().configure(db, true);
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    for (const char* chart : {"标签暂无数据图表收录", "标签暂无数据图表访问"}) {
      QVERIFY(control<QLabel>(w, chart)->isVisible());
      QCOMPARE(control<QLabel>(w, chart)->text(), QStringLiteral("暂无数据"));
    }
    for (QAbstractAxis* axis : control<QChartView>(w, "图表收录")->chart()->axes())
      QVERIFY(!axis->isVisible());
    const QString place = control<QLabel>(w, "标签位置")->text();
    QVERIFY2(place.contains(from_path(program_folder())) &&
                 place.contains(QStringLiteral("数据库文件“%1”").arg(from_path(db))),
             qPrintable(place));
    // Three days without a result: stale, said in red.
    auto* fresh = control<QLabel>(w, "标签最新结果");
    QVERIFY2(fresh->text().startsWith(QStringLiteral("最新结果是3天前的")), qPrintable(fresh->text()));
    QVERIFY(fresh->text().contains(QStringLiteral("超过36小时没有新结果")));
    QVERIFY(fresh->styleSheet().contains(QStringLiteral("color")));

    // A domain with only a whois record: nothing to chart, its record on the timeline.
    QSignalSpy drawn(w, &MonitorWindow::history_shown);
    click_row(control<ReportList>(w, "超级列表框域名"), 0);
    QVERIFY(wait_until([&] { return drawn.count() > 0; }));
    QVERIFY(control<QLabel>(w, "标签暂无数据图表收录")->isVisible());
    QVERIFY(control<QLabel>(w, "标签暂无数据图表访问")->isVisible());
    QCOMPARE(column_of(control<ReportList>(w, "超级列表框变化"), 1),
             sl({"域名信息：注册商 Reg，到期 2031-02-03"}));

    // Another process records: the window shows it without a click, and the data is fresh.
    {
      auto s = store::open_store(db);
      QVERIFY(s.ok());
      add_run(*s.value, Tool::Inclusion, now_ - 600, {"polled.com", "whois-only.com"});
    }
    auto* domains = control<ReportList>(w, "超级列表框域名");
    QVERIFY(wait_until([&] { return domains->lv_row_count() == 2; }, 3 * MonitorWindow::kPollMs + 5000));
    QCOMPARE(column_of(domains, 0), sl({"polled.com", "whois-only.com"}));
    QVERIFY(wait_until([&] { return fresh->text().startsWith(QStringLiteral("最新结果：")); }));
    QVERIFY2(fresh->text().contains(QStringLiteral("分钟前")), qPrintable(fresh->text()));
    QVERIFY(fresh->styleSheet().isEmpty());
    // The selected domain stays selected, and its chart is drawn now.
    QCOMPARE(domains->selected_row(), 1);
    QVERIFY(wait_until([&] { return !control<QLabel>(w, "标签暂无数据图表收录")->isVisible(); }));
  }

  // At 1280 px the columns a user reads first are in view and the filter box keeps its width.
  void the_columns_read_first_are_in_view_at_1280_px() {
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    w->resize(1280, 700);
    QVERIFY(wait_until([&] { return w->width() == 1280; }));
    process_events_briefly();
    auto* domains = control<ReportList>(w, "超级列表框域名");
    QCOMPARE(domains->report_model()->column_title(0), QStringLiteral("域名"));
    for (const char* title : {"域名", "报警", "到期", "最后检查"}) {
      int column = 0;
      while (domains->report_model()->column_title(column) != QString::fromUtf8(title)) ++column;
      QVERIFY2(column_in_view(domains, column), title);
    }
    QVERIFY(control<QLineEdit>(w, "编辑框筛选")->width() >= 150);
    save_screenshot(w, "monitor-1280");
  }

  // A store that cannot be read is said in Chinese, naming the file or server and the next step;
  // the message wraps and the window stays within its screen.
  void store_errors_in_chinese_keep_the_window_on_its_screen() {
    TempFolder own;
    const std::string damaged = own.file("damaged.db"), not_a_store = own.file("notes.db");
    {
      auto s = store::open_store(damaged);
      QVERIFY(s.ok());
      for (int d = 0; d < 30; ++d) {
        std::vector<const char*> many;
        for (int i = 0; i < 50; ++i) many.push_back("some-long-domain-name-to-fill-pages.com");
        add_run(*s.value, Tool::Inclusion, now_ - d * kDay, many);
      }
    }
    {
      // Pages after the first overwritten: the schema reads, the tables do not.
      std::string bytes = read_file(damaged);
      QVERIFY(bytes.size() > 16384);
      for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x5a);
      QVERIFY(write_file(damaged, bytes));
      std::remove((damaged + "-wal").c_str());
      std::remove((damaged + "-shm").c_str());
    }
    QVERIFY(write_file(not_a_store, std::string(8192, 'x')));
    const std::string server = "postgresql://tessaly@127.0.0.1:" + std::to_string(fakes::unused_port()) +
                               "/tessaly?connect_timeout=2";
    struct Case {
      std::string address;
      QString said;  // the start of the Chinese message after the status line's first words
    } cases[] = {
        {damaged, QStringLiteral("数据库文件“%1”已损坏。请用备份替换这个文件").arg(from_path(damaged))},
        {not_a_store, QStringLiteral("数据库文件“%1”不是站群监控的数据库").arg(from_path(not_a_store))},
        {server, QStringLiteral("连不上PostgreSQL数据库“postgresql://tessaly@127.0.0.1:")},
    };
    MainWindow main;
    main.show();
    for (const Case& c : cases) {
      services_->store().configure(c.address, true);
      auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
      auto* status = control<QLabel>(w, "标签状态");
      QVERIFY(wait_until(
          [&] { return status->text().startsWith(QStringLiteral("无法读取站群监控的数据库。")); }, 20000));
      const QString text = status->text().mid(QStringLiteral("无法读取站群监控的数据库。").size());
      QVERIFY2(text.startsWith(c.said), qPrintable(text));
      QVERIFY2(text.endsWith(QStringLiteral("再点“刷新”。")), qPrintable(text));
      QVERIFY(!status->toolTip().isEmpty());  // the store's own words, for whoever helps
      QVERIFY(status->wordWrap());
      // On the laptop screen the window fits, and the message wraps instead of widening it.
      w->move(1920 + 20, 20);
      w->resize(1280, 700);
      process_events_briefly();
      QVERIFY2(w->minimumSizeHint().width() <= 1280,
               qPrintable(QString::number(w->minimumSizeHint().width())));
      QCOMPARE(w->width(), 1280);  // not widened by the message
      QVERIFY(status->width() < 1280);
      save_screenshot(w, "monitor-store-error");
      w->close();
      QVERIFY(wait_until([] { return open_window(MonitorWindow::kWindow) == nullptr; }));
    }
  }

  // A store of its own, seeded like the shared one: these tests change alert states, the outbox.
  std::string fresh_store(const char* name) {
    const std::string path = folder_->file(name);
    auto opened = store::open_store(path);
    if (!opened.ok()) return {};
    seed(*opened.value, now_);
    services_->store().configure(path, true);
    return path;
  }

  // 确认 takes the selected alert off the list and records who; 静默 takes the domain's alerts
  // off for the days the box says.
  void an_alert_is_acknowledged_and_a_domain_silenced() {
    const std::string path = fresh_store("acknowledge.db");
    QVERIFY(!path.empty());
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    auto* alerts = control<ReportList>(w, "超级列表框报警");
    QCOMPARE(column_of(alerts, 1), sl({"收录下降", "即将到期", "无法访问", "新屏蔽词"}));
    QCOMPARE(control<QSpinBox>(w, "编辑框静默天数")->value(), 7);
    click_row(alerts, 0);
    click(control<QPushButton>(w, "按钮确认报警"));
    QTRY_COMPARE(column_of(alerts, 1), sl({"即将到期", "无法访问", "新屏蔽词"}));
    auto states = store::open_store(path).value->alert_states().value;
    auto acknowledged = std::find_if(states.begin(), states.end(), [](const store::AlertState& a) {
      return a.item == "a.com" && a.rule == store::AlertKind::InclusionDrop;
    });
    QVERIFY(acknowledged != states.end());
    QCOMPARE(acknowledged->status, store::AlertStatus::Acknowledged);
    QCOMPARE(acknowledged->acknowledged_by, monitor::user_name());

    auto* days = control<QSpinBox>(w, "编辑框静默天数");
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("3"));
    click_row(alerts, 1);  // b.com
    click(control<QPushButton>(w, "按钮静默域名"));
    QTRY_COMPARE(column_of(alerts, 0), sl({"a.com", "禁词"}));
    QVERIFY(control<QLabel>(w, "标签状态")->text().contains(QStringLiteral("b.com已静默3天")));
    auto silences = store::open_store(path).value->silences(store::now_seconds()).value;
    QCOMPARE(silences.size(), size_t{1});
    QCOMPARE(silences[0].item, Text("b.com"));
    QVERIFY(std::abs(silences[0].until - (store::now_seconds() + 3 * kDay)) < 120);
  }

  // The outbox: pending (with its next try), delivered, and given up with the reason.
  void the_outbox_shows_each_message_and_how_it_went() {
    const std::string path = fresh_store("outbox.db");
    {
      auto s = store::open_store(path);
      store::OutboxMessage pending;
      pending.channel = "ops";
      pending.kind = "digest";
      pending.title = "站群监控：2条新提醒";
      pending.body = "x";
      pending.alerts = 2;
      pending.created = now_ - 60;
      pending.attempts = 2;
      pending.reason = "HTTP 502";
      store::OutboxMessage delivered = pending;
      delivered.title = "站群监控：1条新提醒";
      delivered.state = store::OutboxState::Delivered;
      delivered.attempts = 1;
      delivered.reason.clear();
      store::OutboxMessage failed = pending;
      failed.channel = "mail";
      failed.state = store::OutboxState::Failed;
      failed.reason = "errcode 93000: invalid webhook url";
      // Stored pending, then settled as a sender would.
      QVERIFY(s.value->add_outbox({delivered, pending, failed}).ok());
      auto claimed = s.value->claim_outbox("test", now_, now_ + 600, false);
      QVERIFY(claimed.ok() && claimed.value.size() == 3);
      for (store::OutboxMessage m : claimed.value) {
        const store::OutboxMessage& as = m.title == delivered.title ? delivered
                                         : m.channel == "mail"      ? failed
                                                                    : pending;
        m.state = as.state;
        m.attempts = as.attempts;
        m.reason = as.reason;
        m.last_attempt = now_ - 30;
        m.next_attempt = now_ + 300;
        if (m.state != store::OutboxState::Pending) m.finished = now_ - 30;
        QVERIFY(s.value->settle_outbox(m, "test").ok());
      }
    }
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    auto* outbox = control<ReportList>(w, "超级列表框发送记录");
    QCOMPARE(outbox->lv_row_count(), 3);
    QStringList states = column_of(outbox, 2);
    states.sort();
    QStringList expected = sl({"待发送", "已送达", "未送达"});
    expected.sort();
    QCOMPARE(states, expected);
    for (int r = 0; r < 3; ++r) {
      const QString state = cell(outbox, r, 2), reason = cell(outbox, r, 3);
      if (state == QStringLiteral("未送达")) {
        QCOMPARE(reason, QStringLiteral("errcode 93000: invalid webhook url"));
        QVERIFY(outbox->report_model()->is_highlighted(r));
      } else if (state == QStringLiteral("待发送")) {
        QVERIFY2(reason.contains(QStringLiteral("HTTP 502")) && reason.contains(QStringLiteral("再试")),
                 qPrintable(reason));
      } else {
        QCOMPARE(reason, QString());
      }
    }
  }

  // schedule.conf as rows with their runs; the edit box saves only a schedule whose every line
  // is good, and names the bad line.
  void the_schedule_is_shown_and_edited() {
    fresh_store("schedule.db");
    const Utf8 file = program_path({"schedule.conf"});
    QVERIFY(write_file(file, "# mornings\ndaily 06:00 inclusion domains.txt\n"));
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    auto* checks = control<ReportList>(w, "超级列表框定时检查");
    QCOMPARE(checks->lv_row_count(), 1);
    QCOMPARE(cell(checks, 0, 0), QStringLiteral("2"));
    QCOMPARE(cell(checks, 0, 1), QStringLiteral("daily 06:00 inclusion domains.txt"));
    QCOMPARE(cell(checks, 0, 2), QStringLiteral("还没有运行"));
    QVERIFY(!cell(checks, 0, 5).isEmpty());
    auto* text = control<QPlainTextEdit>(w, "编辑框定时检查");
    QCOMPARE(text->toPlainText(), QStringLiteral("# mornings\ndaily 06:00 inclusion domains.txt\n"));
    auto* note = control<QLabel>(w, "标签定时检查");
    struct Case {
      const char* text;
      const char* note;  // what the label then contains
      bool saved;
    };
    const Case cases[] = {
        {"hourly access a.txt\nsometimes inclusion b.txt\n", "第2行", false},
        {"daily 25:00 whois a.txt\n", "第1行", false},
        {"hourly access a.txt\nweekly mon 07:30 whois b.txt\n", "2个定时检查", true},
    };
    for (const Case& c : cases) {
      text->setFocus();
      text->selectAll();
      for (const QString& line : QString::fromUtf8(c.text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QTest::keyClicks(text, line);
        QTest::keyClick(text, Qt::Key_Return);
      }
      note->clear();
      click(control<QPushButton>(w, "按钮保存定时检查"));
      QTRY_VERIFY2(note->text().contains(QString::fromUtf8(c.note)), qPrintable(note->text()));
      const Bytes on_disk = read_file(file);
      QCOMPARE(on_disk == Bytes(c.text), c.saved);
      if (!c.saved) QCOMPARE(on_disk, Bytes("# mornings\ndaily 06:00 inclusion domains.txt\n"));
    }
    QTRY_COMPARE(checks->lv_row_count(), 2);
    QCOMPARE(cell(checks, 1, 1), QStringLiteral("weekly mon 07:30 whois b.txt"));
  }

  // A channel added in the form: the file kept for its owner, the key in no control; 测试 sends
  // on a worker and shows "已送达", or the robot's own words when it refuses.
  void channels_are_added_and_tested_with_their_keys_masked() {
    fresh_store("channels.db");
    fakes::FakeServer server;
    fakes::FakeRobot robot(server, fakes::RobotKind::WeCom, "SECRETKEY42");
    MainWindow main;
    main.show();
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    auto* status = control<QLabel>(w, "标签通知通道");
    type_text(control<QLineEdit>(w, "编辑框通道名称"), QStringLiteral("ops"));
    type_text(control<QLineEdit>(w, "编辑框通道地址"), QString::fromStdString(robot.url()));
    click(control<QPushButton>(w, "按钮保存通道"));
    auto* channels = control<ReportList>(w, "超级列表框通知通道");
    QTRY_COMPARE(channels->lv_row_count(), 1);
    const Utf8 file = program_path({"channels.conf"});
    struct stat info {};
    QCOMPARE(::stat(file.c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0077, 0u);
    QCOMPARE(cell(channels, 0, 1), QStringLiteral("wecom"));
    QVERIFY(cell(channels, 0, 2).contains(QStringLiteral("******")));
    click_row(channels, 0);
    QCOMPARE(control<QLineEdit>(w, "编辑框通道地址")->text(), QString());  // the key stays hidden

    // Tested: delivered, then refused with the robot's code.
    click(control<QPushButton>(w, "按钮测试通道"));
    QTRY_COMPARE(cell(channels, 0, 4), QStringLiteral("已送达"));
    QCOMPARE(robot.received().size(), size_t{1});
    robot.lie_next(1, 93000, "invalid webhook url");
    click(control<QPushButton>(w, "按钮测试通道"));
    QTRY_VERIFY(cell(channels, 0, 4).contains(QStringLiteral("93000")));
    QVERIFY(status->text().contains(QStringLiteral("没有送达")));

    // Saved again with the address left empty: the key in the file stays.
    click(control<QPushButton>(w, "按钮保存通道"));
    QTRY_VERIFY(status->text().startsWith(QStringLiteral("已保存")));
    QVERIFY(read_file(file).find("SECRETKEY42") != std::string::npos);
    // A channel without its url is refused and the file keeps working.
    control<QLineEdit>(w, "编辑框通道名称")->clear();
    type_text(control<QLineEdit>(w, "编辑框通道名称"), QStringLiteral("mail"));
    control<QComboBox>(w, "组合框通道类型")->setCurrentIndex(3);
    click(control<QPushButton>(w, "按钮保存通道"));
    QTRY_VERIFY(status->text().contains(QStringLiteral("没有保存")));
    QCOMPARE(monitor::read_channels(file).channels.size(), size_t{1});
    // No control shows the key.
    for (QWidget* child : w->findChildren<QWidget*>()) {
      if (auto* label = qobject_cast<QLabel*>(child))
        QVERIFY(!label->text().contains(QStringLiteral("SECRETKEY42")));
      if (auto* box = qobject_cast<QLineEdit*>(child))
        QVERIFY(!box->text().contains(QStringLiteral("SECRETKEY42")));
    }
    for (int c = 0; c < 5; ++c) QVERIFY(!cell(channels, 0, c).contains(QStringLiteral("SECRETKEY42")));
  }

  void a_window_run_is_recorded_and_a_failing_store_leaves_its_results() {
    fakes::FakeServer server;
    fakes::FakeBaiduSearch baidu(server);
    baidu.set_site("new.com", {"321", "3", "21", "9"});
    fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
    MainWindow main;
    main.show();
    HookRecorder hooks;
    auto query = [&] {
      click(control<QPushButton>(&main, "按钮9"));
      QWidget* page = main.tabs()->currentWidget();
      paste(control<LineBox>(page, "编辑框域名框"), QStringLiteral("new.com\n"));
      auto* start = control<QPushButton>(page, "按钮收录开始查询");
      if (start->text() != QStringLiteral("开始查询")) click(start);  // clears a finished run's caption
      click(start);
      QVERIFY(wait_until_idle(page, 20000));
      QCOMPARE(cell(control<ReportList>(page, "超级列表框百度收录"), 0, 2), QStringLiteral("321"));
    };
    query();
    QVERIFY(hooks.messages.empty());
    auto stored = store::open_store(db_).value->history(Tool::Inclusion, "new.com").value;
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].total, std::optional<std::int64_t>(321));
    auto* w = open_from_toolbox<MonitorWindow>(&main, "按钮站群监控");
    QVERIFY(refreshed(w));
    QVERIFY(column_of(control<ReportList>(w, "超级列表框域名"), 0).contains(QStringLiteral("new.com")));

    // A store that cannot be opened: the results stand, one message says why, and the
    // monitoring window says so in its status line.
    services_->store().configure(folder_->path(), true);
    query();
    QCOMPARE(hooks.messages.size(), size_t(1));
    QVERIFY2(hooks.messages[0].text.startsWith(QStringLiteral("本次结果没有全部保存到站群监控的数据库")),
             qPrintable(hooks.messages[0].text));
    QVERIFY2(hooks.messages[0].text.contains(
                 QStringLiteral("这次运行和它的1个结果都没有保存。打不开数据库文件“%1”")
                     .arg(from_path(folder_->path()))),
             qPrintable(hooks.messages[0].text));
    QVERIFY(!hooks.messages[0].text.contains(QStringLiteral("not recorded")));
    click(control<QPushButton>(w, "按钮刷新"));
    QVERIFY(wait_until([&] {
      return control<QLabel>(w, "标签状态")->text().startsWith(QStringLiteral("无法读取站群监控的数据库"));
    }));
    QCOMPARE(control<ReportList>(w, "超级列表框域名")->lv_row_count(), 0);
  }
};

TESSALY_GUI_TEST_MAIN(MonitorTest)
#include "test_monitor.moc"
