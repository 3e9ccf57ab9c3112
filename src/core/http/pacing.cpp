#include "core/http/pacing.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "core/http/http.h"
#include "core/http/network.h"
#include "core/http/transport.h"
#include "core/jobs/job.h"
#include "core/services.h"
#include "core/text/files.h"
#include "core/text/text.h"

namespace tessaly {
namespace {

using std::chrono::milliseconds;

// host[:port], lower-cased: the key of the schedule.
std::string host_key(const std::string& url) { return to_lower(url_host(url, false, true)); }

bool refused(const transport::Result& r) {
  return r.outcome == transport::Outcome::Done && (r.status == 429 || r.status == 503);
}

// An HTTP date (IMF-fixdate, RFC 850 or asctime form) as the wait until then; -1 when the value
// is no date.
long long wait_until_http_date(const std::string& value, std::time_t now) {
  const std::time_t at = curl_getdate(value.c_str(), nullptr);
  if (at < 0) return -1;
  return at <= now ? 0 : static_cast<long long>(at - now) * 1000;
}

}  // namespace

long long retry_after_ms(std::string_view head, std::time_t now) {
  for (const auto& line : split_text(head, "\r\n")) {
    if (to_lower(header_name(line)) != "retry-after") continue;
    std::string value = header_value(line);
    if (value.empty()) return -1;
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      if (value.size() > 9) return -1;  // beyond any wait worth honouring
      return std::stoll(value) * 1000;
    }
    return wait_until_http_date(value, now);
  }
  return -1;
}

RequestPacing parse_pacing(std::string_view text, RequestPacing base) {
  for (std::string line : split_text(text, "\n")) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string name = to_lower(trim_both(std::string_view(line).substr(0, eq)));
    std::string value = trim_both(std::string_view(line).substr(eq + 1));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\t')) value.pop_back();
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    if (value.empty() || end == value.c_str() || *end != '\0' || !(number >= 0) || number > 1e6) continue;
    if (name == "rate")
      base.per_second = number;
    else if (name == "retries")
      base.retries = static_cast<int>(number);
    else if (name == "max_wait")
      base.max_wait_ms = static_cast<int>(number * 1000);
  }
  return base;
}

RequestPacing configured_pacing(RequestPacing base) {
  const char* env = std::getenv("TESSALY_REQUESTS");
  std::string path = env && *env ? std::string(env) : program_path({"requests.conf"});
  return parse_pacing(read_line_file(path), base);
}

namespace transport {

Result perform_paced(const Transfer& transfer) {
  Job* job = transfer.job;
  const RequestPacing pacing = job ? job->pacing() : RequestPacing{};
  if (!pacing.active()) {
    // Unpaced, nothing is tried again; still, a 429 says "too many requests" and nothing else,
    // so the item is rate limited. A 503 alone may just be a service that is down: a failure.
    Result r = perform(transfer);
    r.rate_limited = r.outcome == Outcome::Done && r.status == 429;
    return r;
  }
  const std::string host = host_key(transfer.url);
  Network& schedule = network();
  for (int attempt = 0;; ++attempt) {
    // Only a job paces: a paused job holds still in the wait, a stopped one unwinds from it.
    job->sleep_for(schedule.reserve_slot(host, pacing.per_second));
    Result r = perform(transfer);
    if (!refused(r)) return r;
    long long asked = retry_after_ms(r.headers, std::time(nullptr));
    long long wait = asked >= 0 ? asked : static_cast<long long>(pacing.backoff_ms) << std::min(attempt, 20);
    if (attempt >= pacing.retries || wait > pacing.max_wait_ms) {
      // Still, nothing more goes to the host before the time it asked for (within reason).
      schedule.hold_host(host, milliseconds(std::min<long long>(wait, pacing.max_wait_ms)));
      r.rate_limited = true;
      return r;
    }
    schedule.hold_host(host, milliseconds(wait));
  }
}

}  // namespace transport
}  // namespace tessaly
