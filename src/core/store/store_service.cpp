/*
 * Holds the store settings behind one mutex and wraps each tool run in a recording. StoreService
 * keeps the address, the record flag and the run origin, and opens the store lazily in store(),
 * caching it as a shared pointer that configure() drops so the next call opens the new address.
 * RunRecording reads the flag and origin once, when it is built, and gives its Recorder a callback
 * into store() rather than a store.
 */
#include "core/store/store_service.h"

#include <exception>

namespace tessaly::store {

void StoreService::configure(std::string address, bool record) {
  std::lock_guard lock(mutex_);
  address_ = std::move(address);
  record_ = record;
  store_.reset();
}

bool StoreService::recording() const {
  std::lock_guard lock(mutex_);
  return record_;
}

Utf8 StoreService::location() const {
  std::string address;
  {
    std::lock_guard lock(mutex_);
    address = address_;
  }
  // The address is copied under the lock and resolved outside it, since store_address() may read
  // database.conf.
  return store_location(store_address(address));
}

void StoreService::set_run_origin(RunOrigin origin) {
  std::lock_guard lock(mutex_);
  origin_ = std::move(origin);
}

RunOrigin StoreService::run_origin() const {
  std::lock_guard lock(mutex_);
  return origin_;
}

StoreResult<std::shared_ptr<Store>> StoreService::store() {
  std::lock_guard lock(mutex_);
  if (store_) return {store_, ""};
  StoreResult<std::unique_ptr<Store>> opened = open_store(address_, options_);
  // store_ stays empty on failure, which is what makes the next call try again.
  if (!opened.ok()) return {nullptr, opened.error};
  store_ = std::move(opened.value);
  return {store_, ""};
}

RunRecording::RunRecording(StoreService* service, Tool tool, const Job* job)
    : job_(job), exceptions_(std::uncaught_exceptions()) {
  // Read only here, so a later configure() does not turn an existing recording on or off.
  if (!service || !service->recording()) return;
  RecorderOptions options;
  options.origin = service->run_origin();
  // The callback holds the raw service pointer, so the service must outlive this recording.
  recorder_ = std::make_unique<Recorder>([service] { return service->store(); }, tool, std::move(options));
}

RunRecording::~RunRecording() { finish(RunEnd::Stopped); }

void RunRecording::record(ItemResult result) {
  if (!recorder_) return;
  result.item = trim_both(result.item);
  // Trimming comes first, so an item of only spaces is dropped too.
  if (result.item.empty()) return;
  recorder_->record(std::move(result));
}

StoreStatus RunRecording::finish(RunEnd end) {
  if (!recorder_) return {};
  return recorder_->finish(end);
}

StoreStatus RunRecording::end() {
  // A stop or wind-down wins over an exception: the run is then stopped, not failed.
  if (job_ && (job_->stop_requested() || job_->winding_down())) return finish(RunEnd::Stopped);
  return finish(std::uncaught_exceptions() > exceptions_ ? RunEnd::Failed : RunEnd::Done);
}

}  // namespace tessaly::store
