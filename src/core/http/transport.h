#pragma once
// The libcurl transport under both request functions (internal to src/core/http). One transfer
// at a time per call, on the calling thread, through the network in force (core/services.h): its
// settings and its cookie store. A stop of its job ends a transfer at once, a stalled server ends
// it after the stall time-out, and the body never grows beyond the configured limit.
#include <curl/curl.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/text/text.h"

namespace tessaly {
class Job;
class Network;
}  // namespace tessaly

namespace tessaly::transport {

struct Transfer {
  Text url;  // absolute http or https URL
  bool post = false;
  Bytes body;             // sent with POST, and with GET when get_body is set
  bool get_body = false;  // a non-empty body goes out with GET as well
  TextList headers;       // "Name: value" lines, sent in this order
  Text user_agent;        // "" = none unless a header line gives one
  bool follow_redirects = true;
  bool http_1_0 = false;            // an HTTP/1.0 request instead of HTTP/1.1
  bool cookie_store = false;        // use (and feed) the cookie store of the network in force
  int connect_timeout_ms = 60'000;  // resolve and connect (TLS handshake included)
  int stall_timeout_ms = 60'000;    // once connected: longest time without a byte moving
  Job* job = nullptr;               // the job it works for: a stop ends it at once, a wind-down
                                    // cuts a silent server short, and the job's pacing applies;
                                    // null: it runs to the end, unpaced
};

enum class Outcome { Done, Failed, Stopped, NotOpened };

struct Result {
  Outcome outcome = Outcome::NotOpened;
  Bytes body;                    // of the last response (what arrived of it on failure)
  Bytes headers;                 // raw head of the last response: status line, header lines, CR LF each,
                                 // then an empty line
  bool set_cookie_seen = false;  // some response of the chain set a cookie (any spelling)
  int status = 0;                // HTTP status of the last response (0 when none arrived)
  Text final_url;                // the URL of the last response, after redirects
  Text error;                    // why a Failed transfer failed (English, from libcurl or the limits)
  bool rate_limited = false;     // perform_paced: the service refused to the end (see there)
};

Result perform(const Transfer& transfer);
// perform() under the pacing of the transfer's job (core/http/pacing.h). The result's `rate_limited`
// tells that the job paces and the service still answered 429 or 503 when the retries were used
// up (or asked for a longer wait than the job allows), or that a job that does not pace got a
// 429; the result is then that last answer.
Result perform_paced(const Transfer& transfer);

// A header value (or a whole header line) as one line: CR, LF and NUL removed, so that no value
// (a typed URL with a stray CR as the Referer, a cookie) can end its header and start another.
Text one_header_line(std::string_view value);

// The header lines of a CR LF header text as libcurl takes them: blank lines and lines without
// a name are dropped, "Name:" with an empty value is sent as an empty header.
TextList header_lines(std::string_view header_text);

// The cookie engine behind a network's cookie store (network.h): a libcurl share handle, made on
// first use. The lock serialises every access to it; holding it across several operations makes
// them one step.
struct CookieShare {
  CookieShare() = default;
  ~CookieShare();
  CookieShare(const CookieShare&) = delete;
  CookieShare& operator=(const CookieShare&) = delete;

  std::once_flag made_once;
  std::atomic<bool> made{false};  // until then the store is empty
  CURLSH* handle = nullptr;
  std::array<std::recursive_mutex, CURL_LOCK_DATA_LAST> locks;
};

// The network's share handle (made on the first call).
CURLSH* cookie_share(Network& network);
// Whether the network's store has been made (by a request or a cookie function).
bool cookie_store_made(Network& network);
std::unique_lock<std::recursive_mutex> lock_cookie_store(Network& network);
// An easy handle attached to the network's store, for reading and writing cookies (caller
// cleans up).
CURL* cookie_store_handle(Network& network);

}  // namespace tessaly::transport
