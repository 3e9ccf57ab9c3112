#pragma once
// The Baidu ping page of the main window ("百度ping"): the addresses to submit, the status box,
// the four run buttons and the browser that shows and drives Baidu's ping page.
//
// A pass drives the browser, so it runs on the window thread (no worker can drive a browser).
// Its job is a PingTask: each step of the pass asks the browser for something and the next
// step starts from the browser's answer (a script's result, a finished load, a timer), so the
// window thread never waits in a loop of its own. While a pass runs, "开始提交" and "继续提交"
// are disabled and ignored, since a second pass beside the first would submit twice.
#include <QWidget>

#include <functional>
#include <memory>

#include "core/jobs/job.h"
#include "gui/task.h"
#include "research/ping.h"

class QPushButton;
class QWebEnginePage;
class QWebEngineView;

namespace tessaly {

class LineBox;
class PingBrowserRun;

// The ping page's job, on the flag model of the page: start clears the stop and pause flags and
// begins at the first address; continue (resume) clears the pause flag and begins at the resume
// position, also after a stop or a finished pass; pause and stop set their flag, which the pass
// reads between addresses. States: Idle (no pass), Running, Stopping (pause or stop asked for,
// the current address finishing), Paused (a pass ended by pause; stop ends the run). `finished`
// comes when a pass ends other than by pause, or when stop or stop_now ends a paused run.
class PingTask : public Task {
  Q_OBJECT
 public:
  struct Setup {
    std::function<QWebEnginePage*()> browser;  // the page to drive (made on first use)
    std::function<TextList()> addresses;       // read when a pass begins
    std::function<void(const Text&)> report;   // one status line (GBK, ending in CR LF)
  };
  PingTask(QObject* parent, Setup setup);
  ~PingTask() override;

  // 按钮开始提交. Ignored while a pass runs, as continue is.
  void start();
  // 按钮继续提交.
  void resume() override;
  // 按钮暂停提交 / 按钮4: take effect between addresses.
  void pause() override;
  void stop() override;
  // Ends a pass where it stands (its window closing): nothing more is sent or written.
  void stop_now() override;

  JobState state() const override { return state_; }
  const JobOutcome& last_outcome() const override { return last_outcome_; }
  const PingRunState& run_state() const { return run_; }

 private:
  void begin_pass();
  void run_pass();
  void pass_ended(PingPassEnd end);
  void end_run(JobEnd end);
  void retire_pass();
  void set_state(JobState state);

  Setup setup_;
  PingRunState run_;
  JobState state_ = JobState::Idle;
  JobOutcome last_outcome_;
  bool pass_queued_ = false;        // begin_pass asked for run_pass, which has not come yet
  PingBrowserRun* pass_ = nullptr;  // the pass under way
};

class PingPage : public QWidget {
  Q_OBJECT
 public:
  explicit PingPage(QWidget* parent = nullptr);

  // The buttons' handlers.
  void start_ping();
  void continue_ping();
  void pause_ping();
  void stop_ping();

  PingTask* task() const { return task_; }
  JobState state() const { return task_->state(); }
  const PingRunState& run_state() const { return task_->run_state(); }
  // The browser control (made when the page is first shown, or by the first pass).
  QWebEngineView* browser();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch_window();

  LineBox* addresses_;
  LineBox* status_;
  QPushButton* start_;
  QPushButton* pause_;
  QPushButton* continue_;
  QPushButton* stop_;
  QWidget* browser_frame_;
  QWebEngineView* browser_ = nullptr;
  QWidget* watched_window_ = nullptr;
  PingTask* task_;
};

}  // namespace tessaly
