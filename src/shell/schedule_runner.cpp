/*
 * Runs the schedule command as a child process on a timer and reports new alerts through the tray.
 * start() arms the timer with first_delay. Each timeout switches the interval to
 * settings_.interval and calls run_due_checks, which keeps at most one process in process_. When
 * that process ends or cannot start, finished() clears process_, reads the alert count from its
 * output, and notifies before emitting run_finished.
 */
#include "shell/schedule_runner.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QProcess>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTimer>

#include "core/text/files.h"
#include "gui/tool_window.h"
#include "monitor/monitor_window.h"

namespace tessaly {

ScheduleRunner::ScheduleRunner(Settings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      timer_(new QTimer(this)),
      tray_(new QSystemTrayIcon(this)) {
  // An empty program means tessaly-cli in the application's own directory.
  if (settings_.program.isEmpty())
    settings_.program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessaly-cli"));
  tray_->setObjectName(QStringLiteral("定时检查通知"));
  tray_->setIcon(QApplication::windowIcon());
  tray_->setToolTip(QStringLiteral("站群监控"));
  connect(tray_, &QSystemTrayIcon::messageClicked, this, [] { open_tool_window(MonitorWindow::kWindow); });
  connect(timer_, &QTimer::timeout, this, [this] {
    // With the defaults, the first timeout comes after 30 s and every later one after 5 min,
    // because the interval is reset on each timeout.
    timer_->setInterval(static_cast<int>(settings_.interval.count()));
    run_due_checks();
  });
}

ScheduleRunner::~ScheduleRunner() {
  // The process is disconnected first so finished() does not run during teardown. It is given 5 s
  // to terminate before being killed.
  if (!process_) return;
  process_->disconnect(this);
  process_->terminate();
  if (!process_->waitForFinished(5000)) process_->kill();
}

void ScheduleRunner::start() { timer_->start(static_cast<int>(settings_.first_delay.count())); }

bool ScheduleRunner::running() const { return process_ != nullptr; }

bool ScheduleRunner::run_due_checks() {
  // While a run is going the tick does nothing, so runs never overlap; the next tick tries again.
  if (process_) return false;
  const QString folder = QString::fromStdString(program_folder());
  // Without a schedule there is nothing to run (and no process to start every few minutes).
  if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("schedule.conf")))) return false;
  process_ = new QProcess(this);
  process_->setProgram(settings_.program);
  process_->setArguments(
      {QStringLiteral("schedule"), QStringLiteral("run"), QStringLiteral("--program-folder"), folder});
  process_->setStandardInputFile(QProcess::nullDevice());
  connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    finished(status == QProcess::NormalExit ? code : -1);
  });
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // Only a failure to start ends the run here. The process_ check in finished() turns any second
    // call into a no-op.
    if (error == QProcess::FailedToStart) finished(-1);
  });
  process_->start();
  return true;
}

void ScheduleRunner::finished(int exit_status) {
  if (!process_) return;
  // process_ is cleared before the output is read, so a new run can start. The old process is
  // freed with deleteLater because this runs inside its own signal.
  QProcess* process = process_;
  process_ = nullptr;
  // "new alerts: N", the line the run ends its checks with.
  static const QRegularExpression brought(QStringLiteral("^new alerts: (\\d+)$"),
                                          QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = brought.match(QString::fromUtf8(process->readAllStandardOutput()));
  // Output without the line counts as zero alerts. For example, a line "new alerts: 3" gives 3 and
  // a tray message.
  const int new_alerts = match.hasMatch() ? match.captured(1).toInt() : 0;
  process->deleteLater();
  if (new_alerts > 0) notify(new_alerts);
  Q_EMIT run_finished(exit_status, new_alerts);
}

void ScheduleRunner::notify(int new_alerts) {
  last_notification_ = QStringLiteral("定时检查带来%1条新提醒，点击查看").arg(new_alerts);
  if (QSystemTrayIcon::isSystemTrayAvailable()) tray_->show();
  tray_->showMessage(QStringLiteral("站群监控"), last_notification_, QSystemTrayIcon::Warning);
}

}  // namespace tessaly
