#pragma once
// The network a program talks through: where each remote service is (the endpoint table's
// overrides), the transport settings, the per-host schedule of paced requests and the cookie
// store. The window program, each command-line run and each test make one; the request layer
// and the endpoint table use the one in force (network(), core/services.h).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/http/endpoints.h"
#include "core/http/transport_settings.h"
#include "core/text/text.h"

namespace tessaly {

namespace transport {
struct CookieShare;  // the cookie engine behind the store (transport.h)
}

class Network {
 public:
  Network();
  ~Network();
  Network(const Network&) = delete;
  Network& operator=(const Network&) = delete;

  // --- where the services are (endpoints.h) ---
  // The override of a key: lines set here, else the override file (TESSALY_ENDPOINTS, or
  // "endpoints.conf" in the program folder), read on first use.
  std::optional<RemoteEndpoint> endpoint_override(std::string_view key);
  // Replaces the overrides; each line as in the override file.
  void set_endpoint_overrides(std::string_view lines);
  // Drops the overrides; the override file is read again on next use.
  void reload_endpoint_overrides();

  // --- the transport (transport_settings.h); a change applies to requests started after it ---
  TransportSettings transport_settings() const;
  void set_transport_settings(const TransportSettings& settings);
  // Sets only the extra CA file (read again, even under the same name: it may have been replaced).
  void set_extra_ca_file(Utf8 path);
  // What libcurl trusts while an extra CA file is set: the system bundle followed by that file;
  // null without one.
  std::shared_ptr<const Bytes> ca_bundle();

  // --- the schedule of paced requests (pacing.h) ---
  // Reserves the host's next slot, spaced 1/per_second after the one before, and returns how long
  // the caller must wait for it.
  std::chrono::milliseconds reserve_slot(const Text& host, double per_second);
  // Nothing goes to the host before `wait` from now.
  void hold_host(const Text& host, std::chrono::milliseconds wait);

  // --- the cookie store (cookie_store.h) ---
  transport::CookieShare& cookie_share() { return *cookie_share_; }
  // Called (on the thread that changed it) after the store may have changed. One listener; {}
  // removes it.
  void set_cookie_listener(std::function<void()> listener);
  void notify_cookies_changed();

 private:
  using Clock = std::chrono::steady_clock;

  std::mutex endpoints_mutex_;
  std::optional<EndpointOverrides> endpoint_overrides_;

  mutable std::mutex transport_mutex_;
  TransportSettings transport_;
  Utf8 ca_bundle_file_;  // the extra CA file ca_bundle_ was made from
  std::shared_ptr<const Bytes> ca_bundle_;

  std::mutex schedule_mutex_;
  std::map<Text, Clock::time_point> next_slot_;  // when each host may get its next request

  std::unique_ptr<transport::CookieShare> cookie_share_;
  std::mutex listener_mutex_;
  std::function<void()> cookie_listener_;
};

}  // namespace tessaly
