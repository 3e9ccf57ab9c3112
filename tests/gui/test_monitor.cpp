// The monitoring window on a seeded history, as a user meets it: opened from the toolbox and the
// menu, a row per domain with the alerts standing out, the filters, a domain's charts, the
// exports' bytes, and the alert rules kept in the store; and a window run of a tool recorded
// beside its own results (also when the store fails: its results stay, one message says why).
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSpinBox>

#include <ctime>
#include <functional>
#include <memory>

#include "core/store/store.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "gui/gbk_qt.h"
#include "gui/report_list.h"
#include "gui/support/gui_test.h"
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
    save_screenshot(w, "monitor");
    // An alert picks its domain, and the charts follow.
    click_row(control<ReportList>(w, "超级列表框报警"), 0);
    QVERIFY(wait_until([&] { return drawn.count() > 1; }));
    QCOMPARE(domains->selected_row(), 0);
    QCOMPARE(control<QLabel>(w, "标签走势")->text(), QStringLiteral("a.com：5次收录查询，5次访问检查"));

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
    QVERIFY2(
        csv.starts_with("domain,total,day,week,links,change,reachable,title,ip,expires,alerts,checked\r\n"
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
    QVERIFY(hooks.messages[0].text.contains(QStringLiteral("the run and its 1 results were not recorded")));
    click(control<QPushButton>(w, "按钮刷新"));
    QVERIFY(wait_until([&] {
      return control<QLabel>(w, "标签状态")->text().startsWith(QStringLiteral("无法读取站群监控的数据库"));
    }));
    QCOMPARE(control<ReportList>(w, "超级列表框域名")->lv_row_count(), 0);
  }
};

TESSALY_GUI_TEST_MAIN(MonitorTest)
#include "test_monitor.moc"
