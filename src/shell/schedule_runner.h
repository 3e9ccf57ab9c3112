#pragma once
// While the workbench is open it runs the schedule's due checks itself, as the timer does:
// "tessaly-cli schedule run" (the program beside the workbench's own) in a QProcess every few
// minutes, so the window never waits for it. The command's lock file and its claims in the
// results store keep it from running a check the timer or another workbench runs. When a run
// brings new alerts, a desktop notification says how many; clicking it opens the monitoring
// window.
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QProcess;
class QSystemTrayIcon;
class QTimer;

namespace tessaly {

class ScheduleRunner : public QObject {
  Q_OBJECT
 public:
  struct Settings {
    // The command line program ("" for tessaly-cli beside the workbench).
    QString program{};
    std::chrono::milliseconds interval{std::chrono::minutes(5)};
    // The first look this long after start().
    std::chrono::milliseconds first_delay{std::chrono::seconds(30)};
  };

  explicit ScheduleRunner(Settings settings, QObject* parent = nullptr);
  // A run still going is asked to stop (its checks record themselves as stopped and their
  // claims as ended) and given a few seconds for it.
  ~ScheduleRunner() override;
  ScheduleRunner(const ScheduleRunner&) = delete;
  ScheduleRunner& operator=(const ScheduleRunner&) = delete;

  // Looks for due checks now and then every interval.
  void start();
  // Runs the due checks now when the program folder has a schedule and no run is going; false
  // when it did not start one.
  bool run_due_checks();
  bool running() const;

  // The tray icon the notifications come from, and the newest notification's text.
  QSystemTrayIcon* tray() const { return tray_; }
  const QString& last_notification() const { return last_notification_; }

 Q_SIGNALS:
  // A run ended: the command's exit status (-1 when it could not start) and the alerts it
  // brought.
  void run_finished(int exit_status, int new_alerts);

 private:
  void finished(int exit_status);
  void notify(int new_alerts);

  Settings settings_;
  QTimer* timer_;
  QProcess* process_ = nullptr;
  QSystemTrayIcon* tray_;
  QString last_notification_;
};

}  // namespace tessaly
