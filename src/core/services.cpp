/*
 * Keeps track of which CoreServices the process uses. An atomic pointer holds the innermost
 * ServicesInForce's services, and a lazily made process-wide instance is used when none is set.
 * ServicesInForce swaps the pointer in, restores the earlier one when it ends, and tells each
 * network it activates about the cookie store change. The program folder is resolved from the
 * value set here, then an environment variable, then the default.
 */
#include "core/services.h"

#include <atomic>
#include <cstdlib>

#include "core/text/files.h"

namespace tessaly {
namespace {

// Null means no ServicesInForce is alive, so the process's own instance is used.
std::atomic<CoreServices*> in_force{nullptr};

}  // namespace

CoreServices::CoreServices(std::string program_folder) { set_program_folder(std::move(program_folder)); }

CoreServices::~CoreServices() = default;

std::string CoreServices::program_folder() const {
  {
    // The lock covers only the stored folder; the fallbacks below read no member state.
    std::lock_guard lock(folder_mutex_);
    if (!program_folder_.empty()) return program_folder_;
  }
  if (const char* env = std::getenv("TESSALY_PROGRAM_FOLDER"); env && *env) return env;
  return default_program_folder();
}

void CoreServices::set_program_folder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::lock_guard lock(folder_mutex_);
  program_folder_ = std::move(folder);
}

CoreServices& services_in_force() {
  // The acquire load pairs with the release in the ServicesInForce constructor and destructor.
  if (CoreServices* services = in_force.load(std::memory_order_acquire)) return *services;
  static CoreServices process_services;
  return process_services;
}

Network& network() { return services_in_force().network(); }

// The cookie store in force is another one now: whoever follows it (the embedded browsers) hears
// of it as of any change.
ServicesInForce::ServicesInForce(CoreServices& services)
    : previous_(in_force.exchange(&services, std::memory_order_acq_rel)) {
  services.network().notify_cookies_changed();
}

ServicesInForce::~ServicesInForce() {
  in_force.store(previous_, std::memory_order_release);
  // The store that is now in force again is the previous one, so its network is told.
  if (previous_) previous_->network().notify_cookies_changed();
}

}  // namespace tessaly
