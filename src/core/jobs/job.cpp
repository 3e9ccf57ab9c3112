/*
 * Keeps a job's stop, wind-down and pause flags and its pacing, and lets workers wait on them:
 * each flag is an atomic written under mutex_, with changes announced on changed_. checkpoint,
 * sleep_for and wait_until hold still while paused and throw JobStopped on a stop; run_job turns
 * that and any other exception into a JobOutcome.
 */
#include "core/jobs/job.h"

#include <exception>

namespace tessaly {

void Job::request_stop() {
  {
    std::lock_guard lock(mutex_);
    // Setting the flag under the mutex means a waiter cannot test it, miss the change and then
    // sleep through the notify.
    stopped_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

void Job::request_wind_down() {
  {
    std::lock_guard lock(mutex_);
    winding_down_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

void Job::pause() {
  std::lock_guard lock(mutex_);
  paused_.store(true, std::memory_order_release);
}

void Job::resume() {
  {
    std::lock_guard lock(mutex_);
    paused_.store(false, std::memory_order_release);
  }
  changed_.notify_all();
}

void Job::set_pacing(const RequestPacing& pacing) {
  std::lock_guard lock(mutex_);
  pacing_ = pacing;
}

RequestPacing Job::pacing() const {
  std::lock_guard lock(mutex_);
  return pacing_;
}

void Job::hold_while_paused(std::unique_lock<std::mutex>& lock) {
  // Needs mutex_ held through `lock`; held_ counts the threads held here, and it returns on resume
  // or on a stop.
  ++held_;
  changed_.wait(lock, [this] { return !paused() || stop_requested(); });
  --held_;
}

void Job::checkpoint() {
  if (stop_requested()) throw JobStopped{};
  if (!paused()) return;
  std::unique_lock lock(mutex_);
  hold_while_paused(lock);
  if (stop_requested()) throw JobStopped{};
}

void Job::sleep_for(std::chrono::milliseconds ms) {
  // A zero or negative wait returns at once, without looking at a stop.
  if (ms <= std::chrono::milliseconds::zero()) return;
  auto deadline = std::chrono::steady_clock::now() + ms;
  std::unique_lock lock(mutex_);
  while (true) {
    if (stop_requested()) throw JobStopped{};
    if (paused()) {
      // A paused wait holds still and continues where it was after resume.
      auto left = deadline - std::chrono::steady_clock::now();
      hold_while_paused(lock);
      // A 1000 ms sleep paused after 300 ms still has 700 ms to go after the resume.
      deadline = std::chrono::steady_clock::now() + left;
      continue;
    }
    if (changed_.wait_until(lock, deadline, [this] { return paused() || stop_requested(); })) continue;
    return;
  }
}

bool Job::wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    if (stop_requested()) throw JobStopped{};
    if (paused()) {
      hold_while_paused(lock);
      continue;
    }
    // pred runs with mutex_ held, so it must not call Job members that lock it; time spent paused
    // counts against the deadline here, unlike in sleep_for.
    if (pred()) return true;
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (stop_requested()) throw JobStopped{};
      return pred();
    }
  }
}

void Job::notify() {
  { std::lock_guard lock(mutex_); }  // a waiter between its test and its wait sees the change
  changed_.notify_all();
}

JobOutcome run_job(Job& job, const std::function<void()>& body) {
  try {
    body();
  } catch (const JobStopped&) {
    return {JobEnd::Stopped, {}};
  } catch (const std::exception& e) {
    return {JobEnd::Failed, e.what()};
  } catch (...) {
    return {JobEnd::Failed, "unknown error"};
  }
  // A body that returns normally after a stop or wind-down was asked for still ends as Stopped.
  if (job.stop_requested() || job.winding_down()) return {JobEnd::Stopped, {}};
  return {JobEnd::Done, {}};
}

}  // namespace tessaly
