// The workbench running the schedule's due checks while it is open: a tiny schedule against the
// fake search service runs without the window waiting, the alert it brings shows as a desktop
// notification whose click opens the monitoring window, and a second look finds nothing due
// (the claims that keep it from running a check the timer ran).
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "core/store/store.h"
#include "core/text/files.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "gui/support/gui_test.h"
#include "monitor/monitor_window.h"
#include "monitor/schedule.h"
#include "shell/main_window.h"
#include "shell/schedule_runner.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

constexpr std::int64_t kDay = 86'400;

class ScheduleRunnerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aDueCheckRunsAndItsNewAlertIsNotified() {
    FreshServices<Services> services;
    const TempFolder& folder = services.folder();
    fakes::FakeServer server;
    fakes::FakeBaiduSearch baidu(server);
    baidu.set_site("a.com", {"0", "0", "0", "0"});
    baidu.set_site("b.com", {"50", "1", "2", "3"});
    // Yesterday a.com had 1000 pages: today's 0 is a new alert; b.com stays as it was.
    {
      auto opened = store::open_store(folder.file("results.db"));
      QVERIFY2(opened.ok(), opened.error.c_str());
      store::Store& s = *opened.value;
      const std::int64_t yesterday = store::now_seconds() - kDay;
      const store::RunId run = s.begin_run(store::Tool::Inclusion, "seed", yesterday).value;
      std::vector<store::ItemResult> results(2);
      results[0].item = "a.com";
      results[0].total = 1000;
      results[1].item = "b.com";
      results[1].total = 50;
      for (store::ItemResult& r : results) {
        r.tool = store::Tool::Inclusion;
        r.at = yesterday;
        r.run = run;
        r.day = 1;
      }
      QVERIFY(s.write_results(results).ok());
      QVERIFY(s.end_run(run, store::RunEnd::Done, yesterday).ok());
    }
    QVERIFY(write_file(folder.file("endpoints.txt"), "BAIDU_WEB_SEARCH = " + server.base_url() + "\n"));
    QVERIFY(write_file(folder.file("sites.txt"), "a.com\nb.com\n"));
    QVERIFY(write_file(folder.file("schedule.conf"),
                       "hourly inclusion --delay 0 --endpoints endpoints.txt sites.txt\n"));

    MainWindow window;
    QVERIFY(window.schedule_runner());
    ScheduleRunner runner({.program = QStringLiteral(TESSALY_CLI)});
    QSignalSpy finished(&runner, &ScheduleRunner::run_finished);
    QVERIFY(runner.run_due_checks());
    // The run goes on beside the window, which keeps answering; a second start waits for it.
    QVERIFY(runner.running());
    QVERIFY(!runner.run_due_checks());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60'000);
    QCOMPARE(finished.at(0).at(1).toInt(), 1);
    const size_t searches = server.requests("/s").size();
    QVERIFY(searches >= 2);
    QCOMPARE(runner.last_notification(), QStringLiteral("定时检查带来1条新提醒，点击查看"));

    // The scheduled run is a recorded run with its schedule line.
    auto opened = store::open_store(folder.file("results.db"));
    QVERIFY2(opened.ok(), opened.error.c_str());
    const std::vector<store::RunRecord> runs = opened.value->runs().value;
    QCOMPARE(runs.size(), size_t(2));
    QCOMPARE(QString::fromStdString(runs[1].origin.schedule_check),
             QStringLiteral("hourly inclusion --delay 0 --endpoints endpoints.txt sites.txt"));

    // Clicking the notification opens the monitoring window.
    QVERIFY(!open_window(MonitorWindow::kWindow));
    Q_EMIT runner.tray()->messageClicked();
    QTRY_VERIFY(open_window(MonitorWindow::kWindow));
    open_window(MonitorWindow::kWindow)->close();

    // Looking again within the hour: the check has run for this slot, nothing runs twice.
    const monitor::ScheduleWhen hourly{.cadence = monitor::Cadence::Hourly};
    const std::int64_t slot = monitor::latest_slot(hourly, store::now_seconds());
    QVERIFY(runner.run_due_checks());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60'000);
    QCOMPARE(finished.at(1).at(1).toInt(), 0);
    if (monitor::latest_slot(hourly, store::now_seconds()) == slot) {
      QCOMPARE(server.requests("/s").size(), searches);
      QCOMPARE(opened.value->runs().value.size(), size_t(2));
    }

    // Without a schedule nothing starts.
    QVERIFY(std::remove(folder.file("schedule.conf").c_str()) == 0);
    QVERIFY(!runner.run_due_checks());
    QVERIFY(workers_ended());
  }
};

}  // namespace

TESSALY_GUI_TEST_MAIN(ScheduleRunnerTest)
#include "test_schedule_runner.moc"
