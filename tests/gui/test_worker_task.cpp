// The window side of the job contract: captions and enabled states follow the job's state, every
// run ends once (done, stopped, failed) after its last write, and closing a tool window stops its
// jobs. "Nothing more happens" is checked after the job has reported its end.
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/jobs/pool.h"
#include "core/text/charset.h"
#include "gui/controls.h"
#include "gui/gbk_qt.h"
#include "gui/line_box.h"
#include "gui/progress_view.h"
#include "gui/report_list.h"
#include "gui/support/gui_test.h"
#include "gui/tool_window.h"
#include "gui/worker_task.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A tool-like window: start/stop and pause buttons, an import button a run disables, and an
// output box the job appends to.
struct JobWindow {
  // Outcomes of the task's finished signal, in arrival order; the tests count runs and read how
  // each ended from it.
  std::vector<JobOutcome> ends;
  ToolWindow window{999};
  QPushButton* start = make_button(&window, "按钮开始", QStringLiteral("开始"));
  QPushButton* pause = make_button(&window, "按钮暂停", QStringLiteral("暂停"));
  QPushButton* import = make_button(&window, "按钮导入", QStringLiteral("导入"));
  LineBox* out = make_list_box(&window, "编辑框结果");
  // Parented to the window, so deleting the window also deletes the task.
  WorkerTask* task = new WorkerTask(&window);

  JobWindow() {
    // Without this, close() would delete a window that is a member here, and this struct's
    // destructor would destroy it a second time.
    window.setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{start, pause, import, out}) layout->addWidget(w);
    // The start button swaps between these two captions as a run starts and ends; the tests
    // compare against these exact strings.
    task->set_start_button(start, QStringLiteral("开始"), QStringLiteral("停止"));
    task->set_pause_button(pause, QStringLiteral("暂停"), QStringLiteral("继续"));
    task->disable_while_active({import});
    // Pause is wired once here; the start button is left to on_start so each test can supply its
    // own body.
    QObject::connect(pause, &QPushButton::clicked, task, [this] { task->toggle_pause(); });
    // With the task as the context object, the lambda runs on the task's thread and is
    // disconnected when the task is destroyed.
    QObject::connect(task, &WorkerTask::finished, task, [this](const JobOutcome& o) { ends.push_back(o); });
    window.show();
  }
  // Starts `body` from the start button (the button stops a running job).
  void on_start(WorkerTask::Body body) {
    // toggle gets an empty first argument and the body; on a running job the same click stops it
    // instead of starting another.
    QObject::connect(start, &QPushButton::clicked, task, [this, body] { task->toggle({}, body); });
  }
  // True only once an outcome has arrived and the task no longer reports active, so a test waiting
  // on it sees the run fully over.
  bool ended() const { return !ends.empty() && !task->active(); }
  QStringList lines() const { return lines_of(out); }
};

// Numbers 0, 1, 2 ... one per line, until stopped.
void count_forever(Bridge& bridge, LineBox* out) {
  // The loop has no exit of its own: only a stop of the job ends it, which is why the runs that
  // use it end Stopped.
  for (int i = 0;; ++i) bridge.append(out, std::to_string(i) + "\r\n");
}

// The lines are 0, 1, 2 ... in order, each whole.
bool counts_in_order(const QStringList& lines) {
  // Compares each position with its index, so a missing, repeated, reordered or split line fails;
  // an empty list passes.
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i] != QString::number(i)) return false;
  return true;
}

}  // namespace

class WorkerTaskTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void start_twice_quickly_ends_stopped_on_the_start_caption() {
    JobWindow w;
    w.on_start([out = w.out](Bridge& b) { count_forever(b, out); });
    // The first click starts the run: the caption switches and import is disabled at once, before
    // the worker has written anything.
    click(w.start);
    QCOMPARE(w.start->text(), QStringLiteral("停止"));
    QVERIFY(!w.import->isEnabled());
    // The second click stops it; the caption resets immediately while the worker may still be
    // winding down, hence the wait below.
    click(w.start);
    QCOMPARE(w.start->text(), QStringLiteral("开始"));
    QTRY_VERIFY(w.ended());
    // Exactly one outcome for one start and one stop: a run ends once.
    QCOMPARE(w.ends.size(), size_t{1});
    QCOMPARE(w.ends[0].end, JobEnd::Stopped);
    QVERIFY(w.start->isEnabled());
    QVERIFY(w.import->isEnabled());
    const QStringList shown = w.lines();
    QVERIFY(counts_in_order(shown));
    // Processing events once more would show any append queued after the end, and that would break
    // the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(w.lines(), shown);  // the run has ended: nothing can follow
  }

  void pause_holds_the_worker_and_stop_keeps_the_partial_results() {
    JobWindow w;
    w.on_start([out = w.out](Bridge& b) { count_forever(b, out); });
    click(w.start);
    // Waits for real output first, so the pause interrupts a run that is writing.
    QTRY_VERIFY(w.lines().size() >= 20);
    click(w.pause);
    QCOMPARE(w.pause->text(), QStringLiteral("继续"));
    QCOMPARE(w.task->state(), JobState::Paused);
    // held_threads reaches 1 only when the worker actually blocks on the pause, which lags the
    // click, hence QTRY.
    QTRY_COMPARE(w.task->bridge()->job().held_threads(), 1);
    click(w.start);  // stop while paused
    QCOMPARE(w.start->text(), QStringLiteral("开始"));
    QTRY_VERIFY(w.ended());
    QCOMPARE(w.ends[0].end, JobEnd::Stopped);
    QCOMPARE(w.pause->text(), QStringLiteral("暂停"));
    // The lines written before the pause survive the stop.
    QVERIFY(w.lines().size() >= 20);
    QVERIFY(counts_in_order(w.lines()));
  }

  void pause_and_resume_lose_nothing() {
    JobWindow w;
    constexpr int kLines = 3000;
    w.on_start([out = w.out](Bridge& b) {
      for (int i = 0; i < kLines; ++i) b.append(out, std::to_string(i) + "\r\n");
    });
    click(w.start);
    // Toggling stops once the task is inactive, so a job that finishes early simply sees fewer
    // rounds.
    for (int round = 0; round < 5 && w.task->active(); ++round) {
      click(w.pause);
      click(w.pause);
    }
    QTRY_VERIFY(w.ended());
    // Pause and resume leave the outcome Done with all 3000 lines, none lost or duplicated.
    QCOMPARE(w.ends[0].end, JobEnd::Done);
    QCOMPARE(w.lines().size(), kLines);
    QVERIFY(counts_in_order(w.lines()));
    QCOMPARE(w.pause->text(), QStringLiteral("暂停"));
  }

  void the_end_message_comes_before_the_caption_resets() {
    JobWindow w;
    HookRecorder hooks;
    QString caption_during_message;
    // Runs when the worker's message box shows; it records the start caption at that moment so the
    // order can be checked.
    window_services()->hooks.message_box = [&](const QString& text, MessageFlags, const QString&) {
      caption_during_message = w.start->text();
      hooks.messages.push_back({text, {}, {}});
      return MessageAnswer::Ok;
    };
    w.on_start([out = w.out](Bridge& b) {
      b.append(out, "done\r\n");
      b.message_box(QStringLiteral("查询完毕"));
    });
    click(w.start);
    QTRY_VERIFY(w.ended());
    QCOMPARE(w.ends[0].end, JobEnd::Done);
    QCOMPARE(hooks.message_texts(), QStringList{QStringLiteral("查询完毕")});
    // The stop caption was still showing during the message, so the message came before the reset.
    QCOMPARE(caption_during_message, QStringLiteral("停止"));
    QCOMPARE(w.start->text(), QStringLiteral("开始"));
    QCOMPARE(w.lines(), QStringList{QStringLiteral("done")});
  }

  void an_exception_in_the_body_fails_the_run_with_its_message() {
    struct Case {
      const char* name;
      std::function<void()> fail;
      QString shown;
    };
    // A std::exception shows its what() text after the fixed prefix; anything else thrown shows
    // "unknown error" after it.
    const Case cases[] = {
        {"std", [] { throw std::runtime_error("disk full"); }, QStringLiteral("运行出错：disk full")},
        {"other", [] { throw 7; }, QStringLiteral("运行出错：unknown error")},
    };
    for (const auto& c : cases) {
      JobWindow w;
      // Collects the texts of the message boxes the failure shows.
      HookRecorder hooks;
      w.on_start([out = w.out, fail = c.fail](Bridge& b) {
        b.append(out, "before\r\n");
        fail();
      });
      click(w.start);
      // The case name labels a timeout, so the failing case can be identified.
      QTRY_VERIFY2(w.ended(), c.name);
      QCOMPARE(w.ends[0].end, JobEnd::Failed);
      QCOMPARE(hooks.message_texts(), QStringList{c.shown});
      QCOMPARE(w.lines(), QStringList{QStringLiteral("before")});  // what it wrote stays
      QCOMPARE(w.start->text(), QStringLiteral("开始"));
    }
  }

  void a_pooled_stop_lets_the_started_rows_finish_and_write() {
    JobWindow w;
    // With this set, a stop lets rows already taken finish and write rather than dropping their
    // results.
    w.task->set_stop_finishes_started(true);
    std::atomic<bool> release{false};
    std::atomic<int> taken{0};
    w.on_start([&, out = w.out](Bridge& b) {
      // The callable's 3 matches the three rows the test expects to be taken before every worker
      // blocks.
      PoolPlan plan{1000, [] { return 3; }, false};
      run_pooled(b.job(), plan,
                 {.announce = {},
                  .work =
                      [&](int row, int) {
                        ++taken;
                        while (!release) std::this_thread::yield();
                        b.append(out, std::to_string(row) + "\r\n");
                      },
                  .progress = {}});
    });
    click(w.start);
    QTRY_COMPARE(taken.load(), 3);
    // A stop while three rows are held moves the state to Stopping; the run has not ended yet.
    click(w.start);
    QCOMPARE(w.task->state(), JobState::Stopping);
    QVERIFY(!w.start->isEnabled());  // no second run until this one has wound down
    // Releasing lets the three held rows write; taken staying 3 shows no further row was started.
    release = true;
    QTRY_VERIFY(w.ended());
    QCOMPARE(w.ends[0].end, JobEnd::Stopped);
    QCOMPARE(w.lines().size(), 3);  // the three started rows wrote their results
    QCOMPARE(taken.load(), 3);
  }

  void restart_replaces_a_running_run() {
    JobWindow w;
    w.task->start([out = w.out](Bridge& b) { count_forever(b, out); });
    QTRY_VERIFY(!w.lines().isEmpty());
    // Restarting an active task ends the first run Stopped, then runs the new body to Done; the
    // two outcomes arrive in that order.
    w.task->restart([out = w.out](Bridge& b) { b.append(out, "second\r\n"); });
    QTRY_COMPARE(w.ends.size(), size_t{2});
    QCOMPARE(w.ends[0].end, JobEnd::Stopped);
    QCOMPARE(w.ends[1].end, JobEnd::Done);
    QVERIFY(!w.task->active());
    // Since "second" is the last line, every write of the first run landed before it.
    QCOMPARE(w.lines().last(), QStringLiteral("second"));
  }

  void many_appends_arrive_whole_and_in_order() {
    JobWindow w;
    // The lines are GBK bytes that the box shows decoded, as the first and last checks confirm.
    constexpr int kLines = 55821;
    w.task->start([out = w.out](Bridge& b) {
      for (int i = 0; i < kLines; ++i) b.append(out, gbk("行") + std::to_string(i) + "\r\n");
    });
    QTRY_VERIFY_WITH_TIMEOUT(w.ended(), 30000);
    const QStringList lines = w.lines();
    QCOMPARE(lines.size(), kLines);
    QCOMPARE(lines.first(), QStringLiteral("行0"));
    QCOMPARE(lines.last(), QStringLiteral("行%1").arg(kLines - 1));
  }

  void writes_to_one_place_are_coalesced_and_keep_their_order() {
    JobWindow w;
    ReportList* list =
        make_report_list(&w.window, "超级列表框", {{QStringLiteral("a"), 50}, {QStringLiteral("b"), 50}});
    // Three rows exist before the job writes to column 1.
    list->lv_append_rows({"0", "1", "2"});
    int cell_writes = 0;
    QObject::connect(list->report_model(), &QAbstractItemModel::dataChanged, list, [&] { ++cell_writes; });
    std::atomic<bool> queued{false};
    w.task->start([&, out = w.out](Bridge& b) {
      for (int i = 0; i < 30000; ++i) {
        // i % 3 cycles over rows 0, 1, 2, so the last writes are 29997 to row 0, 29998 to row 1
        // and 29999 to row 2.
        b.set_cell(list, i % 3, 1, std::to_string(i));
        b.set_text(out, "t" + std::to_string(i));
      }
      // A row inserted at the top moves the cells written so far one row down: the write after
      // it is kept apart from the ones before.
      b.post([list] { list->lv_insert_row(0, "new"); });
      // After the insert, row 0 is the new row; "after" lands there, and the earlier values sit in
      // rows 1 to 3.
      b.set_cell(list, 0, 1, "after");
      // set_text replaces and append adds: A, then "A" plus "B", then C replaces both, then D
      // follows, giving "CD".
      b.set_text(out, "A");
      b.append(out, "B\r\n");
      b.set_text(out, "C");
      b.append(out, "D");
      queued = true;
    });
    // The window thread does nothing until everything is queued, as under a heavy load.
    while (!queued) std::this_thread::yield();
    QTRY_VERIFY(w.ended());
    QCOMPARE(w.out->toPlainText(), QStringLiteral("CD"));
    QStringList cells;
    for (int r = 0; r < 4; ++r) cells << from_gbk(list->lv_get_cell(r, 1));
    QCOMPARE(cells, sl({"after", "29997", "29998", "29999"}));
    QVERIFY2(cell_writes <= 8, qPrintable(QString::number(cell_writes)));  // not 30,000
  }

  void closing_the_window_stops_its_job_and_never_blocks_the_worker() {
    // close() deletes this window, as the guard below checks.
    auto* window = new ToolWindow(999);
    auto* out = make_list_box(window, "编辑框结果", QStringLiteral("a\nb"));
    auto* task = new WorkerTask(window);
    std::atomic<bool> unwound{false};
    std::string read_back;
    task->start([&, out](Bridge& bridge) {
      // Its destructor sets the flag when the body's stack unwinds, showing the body was left
      // rather than stuck.
      struct Flag {
        std::atomic<bool>& f;
        ~Flag() { f = true; }
      } flag{unwound};
      // call runs the lambda on the window thread and hands its result back to the worker.
      read_back = bridge.call([out] { return box_text(out); });
      while (true) bridge.call([out] { return box_text(out); });  // reads until the window goes
    });
    window->show();
    QTRY_VERIFY(!read_back.empty());
    // The box was filled with \n breaks but reads back with CR LF.
    QCOMPARE(QString::fromUtf8(read_back), QStringLiteral("a\r\nb"));
    QPointer<ToolWindow> guard(window);
    window->close();  // deletes the window: its job is stopped in the base class
    QTRY_VERIFY(guard.isNull());
    // The worker must leave its endless loop once the window is gone; otherwise unwound never
    // turns true.
    QTRY_VERIFY(unwound.load());
  }

  void a_job_that_outlives_its_window_keeps_it_hidden() {
    auto* window = new ToolWindow(998);
    auto* task = new WorkerTask(window);
    // With this opt-out, close() hides the window instead of deleting it.
    task->set_stops_with_window(false);
    std::atomic<bool> go_on{true};
    task->start([&](Bridge& bridge) {
      while (go_on) bridge.job().sleep_for(std::chrono::milliseconds(1));
    });
    window->show();
    QPointer<ToolWindow> guard(window);
    window->close();
    QVERIFY(!guard.isNull());  // kept, hidden, with its job
    QVERIFY(!window->isVisible());
    QVERIFY(task->active());
    go_on = false;
    QTRY_VERIFY(!task->active());
    // The test deletes the window itself once the job has ended.
    delete window;
  }

  void progress_shows_on_bars_in_items_from_the_first_item_or_in_percents() {
    struct Case {
      Progress progress;
      BarScale scale;
      BarState shown;
    };
    const std::vector<Case> cases = {
        {{0, 0}, BarScale::Done, {0, 1, 0}},  // nothing to do: an empty bar, not a busy one
        {{3, 7}, BarScale::Done, {0, 7, 3}},        {{3, 7}, BarScale::ItemNumber, {1, 7, 3}},
        {{0, 0}, BarScale::ItemNumber, {1, 1, 0}},  {{3, 7}, BarScale::Percent, {0, 100, 42}},
        {{7, 7}, BarScale::Percent, {0, 100, 100}},
    };
    // BarState is {minimum, maximum, value}: 3 of 7 gives 0..7 at 3 for Done and 1..7 at 3 for
    // ItemNumber; Percent gives 0..100 at 42, the integer part of 42.86; a zero total gets maximum
    // 1, an empty bar.
    for (const Case& c : cases) QVERIFY(bar_state(c.progress, c.scale) == c.shown);
    // 2 of 3 is 66.67 percent, shown as 66%, truncated rather than rounded.
    QCOMPARE(percent_text({2, 3}), QStringLiteral("66%"));

    // A worker reports through its bridge, a new total among the reports: each bar ends where
    // the window thread puts it for the last report.
    JobWindow w;
    const BarScale scales[] = {BarScale::Done, BarScale::ItemNumber, BarScale::Percent};
    std::vector<QProgressBar*> bars;
    for (int i = 0; i < 3; ++i) bars.push_back(make_progress(&w.window, "进度条"));
    w.on_start([bars, scales](Bridge& bridge) {
      for (int i = 0; i < 3; ++i) {
        // bar_progress gives a report function bound to one bar and one scale.
        ProgressReport report = bar_progress(bridge, bars[static_cast<size_t>(i)], scales[i]);
        for (long long n = 0; n <= 40; ++n) report({n, 40});
        // The second pass changes the total from 40 to 1000 and ends at 9, so each bar must finish
        // at 9 of 1000 under its scale.
        for (long long n = 0; n <= 9; ++n) report({n, 1000});
      }
    });
    click(w.start);
    QVERIFY(wait_until([&] { return w.ended(); }));
    for (int i = 0; i < 3; ++i) {
      const QProgressBar* bar = bars[static_cast<size_t>(i)];
      QVERIFY((BarState{bar->minimum(), bar->maximum(), bar->value()}) == bar_state({9, 1000}, scales[i]));
    }
    QProgressBar window_bar;
    // Setting the bar directly must give the same state as the worker's reports did.
    show_progress(&window_bar, {9, 1000}, BarScale::ItemNumber);
    QVERIFY((BarState{window_bar.minimum(), window_bar.maximum(), window_bar.value()}) ==
            bar_state({9, 1000}, BarScale::ItemNumber));
  }
};

TESSALY_GUI_TEST_MAIN(WorkerTaskTest)
#include "test_worker_task.moc"
