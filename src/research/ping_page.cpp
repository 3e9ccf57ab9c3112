#include "research/ping_page.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <utility>

#include "core/text/charset.h"
#include "gui/browser.h"
#include "gui/controls.h"
#include "gui/gbk_qt.h"

namespace tessaly {

namespace {

constexpr int kPollMs = 300;          // how often a wait reads the page
constexpr int kWaitLimitMs = 5000;    // how long a wait reads it at most
constexpr int kScriptLimitMs = 5000;  // a script's result from a page that no longer answers

// The text of the current document, or null for a document marked as left behind.
const QString kReadText = QStringLiteral(
    "window.__tessalyLeftBehind ? null"
    " : (document.documentElement ? document.documentElement.innerText : '')");

}  // namespace

// One pass driving the page's browser: the pass itself and the browser operations it asks for,
// each answered from the event loop (a script's result, a finished load, a timer). A retired
// run is abandoned first: from then on no answer reaches its pass, so nothing more is sent or
// written, and it is deleted from the event loop (it may be retired from inside one of its own
// answers).
class PingBrowserRun : public QObject, public PingBrowser {
 public:
  PingBrowserRun(QObject* parent, QWebEnginePage* page, PingRunState& state, TextList addresses,
                 std::function<void(const Text&)> report, PingPass::Ended ended)
      : QObject(parent),
        page_(page),
        report_(std::move(report)),
        pass_(state, std::move(addresses), *this, std::move(ended)) {
    poll_.setSingleShot(true);
    connect(&poll_, &QTimer::timeout, this, [this] { read_page(); });
    if (!page) return;
    // A page that has finished loading is read at once rather than at the next poll: a page
    // that answers at once costs no poll interval.
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
      ++loads_finished_;
      if (poll_.isActive()) {
        poll_.stop();
        read_page();
      }
    });
    // Why a load brought no page: a failed connection, or an error status (reported with the
    // page the service sent along).
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
      if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        load_problem_ = {};
        return;
      }
      const bool status_error =
          info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
      if (status_error) {
        load_problem_ = {gbk("服务器回答HTTP ") + std::to_string(info.errorCode()), info.errorCode() == 429};
      } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        load_problem_ = {gbk("没有得到回答（") + to_gbk(info.errorString()) + gbk("）"), false};
      }
    });
  }

  PingPass& pass() { return pass_; }

  void abandon() {
    abandoned_ = true;
    poll_.stop();
    wait_done_ = nullptr;
  }

  void navigate(const Utf8& url, std::function<void()> done) override {
    // Until the new document has replaced the one shown now, the waits must not read the old
    // one (it may hold the very text they wait for): a load still under way is stopped, so no
    // other document can take its place, and the one shown is marked as left behind before the
    // new load is asked for.
    if (page_) page_->triggerAction(QWebEnginePage::Stop);
    run_page_script(page_, QStringLiteral("window.__tessalyLeftBehind = true;"), kScriptLimitMs, this,
                    [this, url, done = std::move(done)](const QVariant&) {
                      if (abandoned_) return;
                      load_problem_ = {};
                      if (page_) page_->load(QUrl(QString::fromUtf8(url)));
                      done();
                    });
  }

  PingLoadProblem load_problem() override { return load_problem_; }

  void wait_for_page_text(const Text& text, std::function<void(bool)> done) override {
    wanted_ = from_gbk(text);
    wait_done_ = std::move(done);
    ++wait_id_;
    wait_clock_.start();
    read_page();
  }

  void end_wait() override {
    if (!wait_done_) return;
    poll_.stop();
    ++wait_id_;  // a read under way finds its wait over
    QTimer::singleShot(0, this, [this, done = std::exchange(wait_done_, nullptr)] {
      if (!abandoned_) done(false);
    });
  }

  void fill_text_input(const Text& identifier, const Text& value, std::function<void()> done) override {
    run_script(fill_text_input_script(identifier, value), std::move(done));
  }

  void click_button_input(const Text& identifier, std::function<void()> done) override {
    run_script(click_button_input_script(identifier), std::move(done));
  }

  void address_done(const Text&, ItemOutcome, const Text& status_line) override {
    if (!abandoned_) report_(status_line);
  }

 private:
  void run_script(const Text& script, std::function<void()> done) {
    run_page_script(page_, from_gbk(script), kScriptLimitMs, this,
                    [this, done = std::move(done)](const QVariant&) {
                      if (!abandoned_) done();
                    });
  }

  // One look at the document for the wait under way.
  void read_page() {
    const int wait = wait_id_;
    const int loads = loads_finished_;
    run_page_script(page_, kReadText, kScriptLimitMs, this, [this, wait, loads](const QVariant& shown) {
      if (abandoned_ || wait != wait_id_) return;  // the wait has ended meanwhile
      if (shown.typeId() == QMetaType::QString && shown.toString().contains(wanted_))
        return finish_wait(true);
      const qint64 left = kWaitLimitMs - wait_clock_.elapsed();
      if (left <= 0 || !page_) return finish_wait(false);
      // A page that finished loading while it was read is read again at once.
      if (loads_finished_ != loads) return read_page();
      poll_.start(static_cast<int>(std::min<qint64>(kPollMs, left)));
    });
  }

  void finish_wait(bool shown) {
    poll_.stop();
    ++wait_id_;
    std::exchange(wait_done_, nullptr)(shown);
  }

  QPointer<QWebEnginePage> page_;
  std::function<void(const Text&)> report_;
  PingPass pass_;
  bool abandoned_ = false;
  int loads_finished_ = 0;        // page loads the browser has finished during the pass
  PingLoadProblem load_problem_;  // of the latest load the browser started
  // The wait under way: its text, its answer (null when no wait is under way), its number (a
  // read that finds another number belongs to a wait that has ended), its clock, its poll timer.
  QString wanted_;
  std::function<void(bool)> wait_done_;
  int wait_id_ = 0;
  QElapsedTimer wait_clock_;
  QTimer poll_;
};

PingTask::PingTask(QObject* parent, Setup setup) : Task(parent), setup_(std::move(setup)) {}

PingTask::~PingTask() { delete pass_; }

void PingTask::start() {
  if (state_ == JobState::Running || state_ == JobState::Stopping) return;
  run_.stop = false;
  run_.pause = false;
  run_.resume_position = 1;
  begin_pass();
}

void PingTask::resume() {
  if (state_ == JobState::Running || state_ == JobState::Stopping) return;
  run_.pause = false;
  begin_pass();
}

void PingTask::pause() {
  run_.pause = true;
  if (state_ == JobState::Running) set_state(JobState::Stopping);
  if (pass_) pass_->pass().flags_changed();
}

void PingTask::stop() {
  run_.stop = true;
  if (state_ == JobState::Running)
    set_state(JobState::Stopping);
  else if (state_ == JobState::Paused)
    end_run(JobEnd::Stopped);  // the paused pass is over; continue now ends at once
  if (pass_) pass_->pass().flags_changed();
}

void PingTask::stop_now() {
  run_.stop = true;
  pass_queued_ = false;
  retire_pass();
  if (state_ != JobState::Idle) end_run(JobEnd::Stopped);
}

void PingTask::begin_pass() {
  set_state(JobState::Running);
  // The pass begins from the event loop rather than inside the click, so the button finishes
  // its own handling first; the task is running (and start and continue ignored) from now on.
  pass_queued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { run_pass(); }, Qt::QueuedConnection);
}

void PingTask::run_pass() {
  if (!std::exchange(pass_queued_, false)) return;  // called off by stop_now, or begun already
  pass_ = new PingBrowserRun(this, setup_.browser(), run_, setup_.addresses(), setup_.report,
                             [this](PingPassEnd end) { pass_ended(end); });
  pass_->pass().start();
}

void PingTask::pass_ended(PingPassEnd end) {
  retire_pass();
  if (end == PingPassEnd::Paused)
    set_state(JobState::Paused);
  else
    end_run(end == PingPassEnd::Finished ? JobEnd::Done : JobEnd::Stopped);
}

void PingTask::end_run(JobEnd end) {
  last_outcome_ = JobOutcome{end, {}};
  set_state(JobState::Idle);
  JobOutcome ended = last_outcome_;
  Q_EMIT finished(ended);
}

void PingTask::retire_pass() {
  if (!pass_) return;
  PingBrowserRun* run = std::exchange(pass_, nullptr);
  run->abandon();
  run->deleteLater();
}

void PingTask::set_state(JobState state) {
  if (state_ == state) return;
  state_ = state;
  Q_EMIT state_changed(state);
}

PingPage::PingPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PingPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = make_group(this, "分组框23", {});
  outer->addWidget(frame);

  addresses_ = make_list_box(nullptr, "编辑框1", data_text("samples/ping_addresses.txt"));
  QGroupBox* address_group = framed(frame, QStringLiteral("待提交的网址"), addresses_);
  address_group->setObjectName(QStringLiteral("分组框24"));
  status_ = make_list_box(nullptr, "编辑框2");
  status_->set_wrap(true);  // status lines are longer than the box
  QGroupBox* status_group = framed(frame, QStringLiteral("状态提示"), status_);
  status_group->setObjectName(QStringLiteral("分组框25"));

  start_ = make_button(frame, "按钮开始提交", QStringLiteral("开始提交"));
  pause_ = make_button(frame, "按钮暂停提交", QStringLiteral("暂停提交"));
  continue_ = make_button(frame, "按钮继续提交", QStringLiteral("继续提交"));
  stop_ = make_button(frame, "按钮4", QStringLiteral("停止提交"));
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start_, pause_, continue_, stop_}) {
    b->setMinimumHeight(28);
    buttons->addWidget(b);
  }

  auto* left = new QVBoxLayout;
  left->addWidget(address_group, 3);
  left->addWidget(status_group, 2);
  left->addLayout(buttons);

  browser_frame_ = new QWidget(frame);
  auto* browser_layout = new QVBoxLayout(browser_frame_);
  browser_layout->setContentsMargins(0, 0, 0, 0);

  auto* row = new QHBoxLayout(frame);
  row->addLayout(left, 0);
  row->addWidget(browser_frame_, 1);
  address_group->setMinimumWidth(330);

  task_ = new PingTask(this, {.browser = [this] { return browser()->page(); },
                              .addresses = [this] { return split_lines(box_text(addresses_)); },
                              .report = [this](const Text& line) { append_text(status_, line); }});
  connect(task_, &Task::state_changed, this, [this](JobState state) {
    const bool pass_running = state == JobState::Running || state == JobState::Stopping;
    start_->setEnabled(!pass_running);
    continue_->setEnabled(!pass_running);
  });
  connect(start_, &QPushButton::clicked, this, [this] { start_ping(); });
  connect(pause_, &QPushButton::clicked, this, [this] { pause_ping(); });
  connect(continue_, &QPushButton::clicked, this, [this] { continue_ping(); });
  connect(stop_, &QPushButton::clicked, this, [this] { stop_ping(); });
}

QWebEngineView* PingPage::browser() {
  if (browser_) return browser_;
  // Made on first view rather than with the main window, so that start-up stays fast.
  browser_ = make_browser(browser_frame_, "超文本浏览框2");
  browser_frame_->layout()->addWidget(browser_);
  browser_->load(QUrl(QString::fromUtf8(ping_page_url())));
  return browser_;
}

void PingPage::showEvent(QShowEvent* event) {
  browser();
  QWidget::showEvent(event);
}

void PingPage::closeEvent(QCloseEvent* event) {
  task_->stop_now();  // the page shown as a window of its own
  QWidget::closeEvent(event);
}

bool PingPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_window_ && event->type() == QEvent::Close) task_->stop_now();
  return QWidget::eventFilter(watched, event);
}

// A pass ends with the window the page is in, as closing a tool window ends its jobs.
void PingPage::watch_window() {
  QWidget* w = window();
  if (w == watched_window_) return;
  if (watched_window_) watched_window_->removeEventFilter(this);
  watched_window_ = w;
  if (w != this) w->installEventFilter(this);
}

void PingPage::start_ping() {
  watch_window();
  task_->start();
}

void PingPage::continue_ping() {
  watch_window();
  task_->resume();
}

void PingPage::pause_ping() { task_->pause(); }

void PingPage::stop_ping() { task_->stop(); }

}  // namespace tessaly
