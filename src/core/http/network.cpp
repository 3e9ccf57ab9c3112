/*
 * Holds the mutable network state behind one object, with each area under its own mutex: the
 * endpoint overrides, read lazily; the transport settings and the CA bundle built from them; the
 * per-host schedule of paced requests; and the cookie listener. The bundle and the overrides are
 * rebuilt on demand after the calls that drop them.
 */
#include "core/http/network.h"

#include <algorithm>
#include <cstdlib>

#include "core/http/transport.h"
#include "core/services.h"
#include "core/text/files.h"

namespace tessaly {
namespace {

// The system bundle followed by the extra file.
std::shared_ptr<const std::string> make_ca_bundle(const std::string& extra_file) {
  // The first candidate that reads as non-empty becomes the system part. Candidates are libcurl's
  // compiled-in path, then common distribution paths.
  std::string blob;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  for (const char* candidate :
       {info && info->cainfo ? info->cainfo : "", "/etc/ssl/certs/ca-certificates.crt",
        "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"}) {
    // An empty candidate is skipped; this happens when libcurl reports no built-in path.
    if (!*candidate) continue;
    blob = read_file(candidate);
    if (!blob.empty()) break;
  }
  // The newline keeps the extra file's first line from joining the system bundle's last line.
  blob += "\n";
  blob += read_file(extra_file);
  return std::make_shared<const std::string>(std::move(blob));
}

}  // namespace

Network::Network() : cookie_share_(std::make_unique<transport::CookieShare>()) {}

Network::~Network() = default;

// --- endpoints ---

std::optional<RemoteEndpoint> Network::endpoint_override(std::string_view key) {
  std::lock_guard lock(endpoints_mutex_);
  // The file is read on first use under the lock, so concurrent first callers read it once. A
  // non-empty TESSALY_ENDPOINTS replaces the default path.
  if (!endpoint_overrides_) {
    std::string path;
    if (const char* env = std::getenv("TESSALY_ENDPOINTS"); env && *env)
      path = env;
    else
      path = join_path(program_folder(), "endpoints.conf");
    endpoint_overrides_ = parse_endpoint_overrides(read_line_file(path));
  }
  if (auto it = endpoint_overrides_->find(key); it != endpoint_overrides_->end()) return it->second;
  return std::nullopt;
}

void Network::set_endpoint_overrides(std::string_view lines) {
  std::lock_guard lock(endpoints_mutex_);
  endpoint_overrides_ = parse_endpoint_overrides(lines);
}

void Network::reload_endpoint_overrides() {
  std::lock_guard lock(endpoints_mutex_);
  // With the overrides dropped, the next endpoint_override reads the file again.
  endpoint_overrides_.reset();
}

// --- transport ---

TransportSettings Network::transport_settings() const {
  std::lock_guard lock(transport_mutex_);
  return transport_;
}

void Network::set_transport_settings(const TransportSettings& settings) {
  std::lock_guard lock(transport_mutex_);
  transport_ = settings;
}

void Network::set_extra_ca_file(Utf8 path) {
  std::lock_guard lock(transport_mutex_);
  transport_.extra_ca_file = std::move(path);
  // Also needed when the path is unchanged, since ca_bundle() only compares file names.
  ca_bundle_.reset();  // read again: the file may have been replaced
}

std::shared_ptr<const Bytes> Network::ca_bundle() {
  std::lock_guard lock(transport_mutex_);
  if (transport_.extra_ca_file.empty()) return nullptr;
  // Rebuilt when none exists yet or it was made from another file. Callers share the pointer, so a
  // request in flight keeps its bundle across a rebuild.
  if (!ca_bundle_ || ca_bundle_file_ != transport_.extra_ca_file) {
    ca_bundle_ = make_ca_bundle(transport_.extra_ca_file);
    ca_bundle_file_ = transport_.extra_ca_file;
  }
  return ca_bundle_;
}

TransportSettings transport_settings() { return network().transport_settings(); }

// --- schedule ---

std::chrono::milliseconds Network::reserve_slot(const Text& host, double per_second) {
  std::lock_guard lock(schedule_mutex_);
  const Clock::time_point now = Clock::now();
  // Bounds the schedule on runs over many hosts: slots already past carry no information.
  if (next_slot_.size() >= 4096)
    std::erase_if(next_slot_, [now](const auto& entry) { return entry.second <= now; });
  Clock::time_point& next = next_slot_[host];
  // Example at 2 per second: the first call gets slot now, sets next to now+500 ms and returns 0;
  // an immediate second call gets now+500 ms and returns 500 ms. A rate of 0 adds no spacing but
  // still honours holds.
  const Clock::time_point slot = std::max(now, next);
  if (per_second > 0)
    next =
        slot + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / per_second));
  else
    next = slot;
  // Rounded up, so a wait never ends before its slot.
  return std::chrono::ceil<std::chrono::milliseconds>(slot - now);
}

void Network::hold_host(const Text& host, std::chrono::milliseconds wait) {
  std::lock_guard lock(schedule_mutex_);
  const Clock::time_point until = Clock::now() + wait;
  Clock::time_point& next = next_slot_[host];
  // The max means a hold can only push the host's next slot later, never earlier.
  next = std::max(next, until);
}

// --- cookie store ---

void Network::set_cookie_listener(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex_);
  cookie_listener_ = std::move(listener);
}

void Network::notify_cookies_changed() {
  // The listener is copied under the lock and called outside it, so it may itself call
  // set_cookie_listener without deadlocking.
  std::function<void()> listener;
  {
    std::lock_guard lock(listener_mutex_);
    listener = cookie_listener_;
  }
  if (listener) listener();
}

}  // namespace tessaly
