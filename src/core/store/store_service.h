#pragma once
// The results store as a service of the program: which store to use (an address given on the
// command line, else database.conf, else the default file; see store_address()), whether runs
// are recorded at all, and the store itself, opened on first use and then shared by every run
// and every reader. A store that could not be opened is tried again on the next use, so a
// server that comes back or a configuration that was mended is picked up without a restart.
#include <memory>
#include <mutex>
#include <string>

#include "core/jobs/job.h"
#include "core/store/recorder.h"
#include "core/store/store.h"

namespace tessaly::store {

class StoreService {
 public:
  // `address`: a store address ("" for database.conf or the default file); `record`: whether
  // tools record their runs (the command line's --no-record turns it off).
  explicit StoreService(std::string address = {}, bool record = true, StoreOptions options = {})
      : address_(std::move(address)), record_(record), options_(options) {}
  StoreService(const StoreService&) = delete;
  StoreService& operator=(const StoreService&) = delete;

  // Points the service at another store; the one opened before is let go (runs still writing
  // into it keep it until they end).
  void configure(std::string address, bool record);
  bool recording() const;
  // Which store it uses, for messages ("SQLite file /folder/results.db"; see store_location()).
  Utf8 location() const;
  // Where the runs recorded from now on come from (a scheduled check's line and slot).
  void set_run_origin(RunOrigin origin);
  RunOrigin run_origin() const;

  // The store, opened (and brought up to date) on the first call; the error says why not.
  // Safe from any thread; a caller opening it blocks the others until it is done.
  StoreResult<std::shared_ptr<Store>> store();

 private:
  mutable std::mutex mutex_;
  std::string address_;
  bool record_;
  RunOrigin origin_;
  StoreOptions options_;
  std::shared_ptr<Store> store_;
};

// One run of a tool recorded through the service: the run and its items go through a Recorder
// that opens the store on its own thread, so the tool never waits for the store.
class RunRecording {
 public:
  // Records nothing when `service` is null or does not record. `job` is the job the tool runs
  // as (for end()).
  RunRecording(StoreService* service, Tool tool, const Job* job = nullptr);
  // Ends the run as stopped when it was not ended.
  ~RunRecording();
  RunRecording(const RunRecording&) = delete;
  RunRecording& operator=(const RunRecording&) = delete;

  bool active() const { return recorder_ != nullptr; }
  // Queues a finished item (cheap, any thread), trimmed of spaces; an empty item is dropped.
  void record(ItemResult result);
  // Ends the run; the error says what could not be recorded and why ("" when all was, or when
  // recording is off). The first call decides.
  StoreStatus finish(RunEnd end);
  // Ends the run as its job ended: stopped when a stop or a wind-down was asked for, failed
  // while an exception that came after the recording began unwinds, done otherwise.
  StoreStatus end();

 private:
  std::unique_ptr<Recorder> recorder_;
  const Job* job_;
  int exceptions_;  // uncaught when the recording began
};

}  // namespace tessaly::store
