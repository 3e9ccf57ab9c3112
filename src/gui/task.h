#pragma once
// A window's job as its controls, its window and the program see it: a state (idle, running,
// paused, stopping), stop and pause, and `finished` once per run, after the run's last write.
// WorkerTask runs its job on a worker thread; PingTask drives a browser on the window thread.
// Closing a tool window, ending the program and the tests treat every Task alike.
#include <QObject>

#include "core/jobs/job.h"

namespace tessaly {

class Task : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  virtual JobState state() const = 0;
  bool active() const { return state() != JobState::Idle; }
  // How the last run ended (Done before any run).
  virtual const JobOutcome& last_outcome() const = 0;

  // Asks the current run to stop; what it wrote stays.
  virtual void stop() = 0;
  // Ends the current run whatever its stop mode, as closing its window does.
  virtual void stop_now() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Closing the owning tool window stops the run, unless the job outlives its window.
  virtual bool stops_with_window() const { return true; }

 Q_SIGNALS:
  void state_changed(tessaly::JobState state);
  void finished(const tessaly::JobOutcome& outcome);
};

}  // namespace tessaly
