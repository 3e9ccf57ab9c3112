/*
 * Supplies the string, form, cookie and address helpers that the fake DNS consoles use, and the
 * request path that every FakeConsole shares. handle() logs each request with a timestamp and may
 * park it until release() or a 20-second limit. It then lets queued failure rules answer, and only
 * after that passes the request to answer(). mount_console() makes a console the fallback of a
 * FakeServer, turning each RecordedRequest into a FakeRequest and the FakeResponse back into a
 * Reply. mutex_ guards the log, the hold state and the rules, which tests change from their own
 * thread.
 */
#include "fakes/dns_consoles.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tessaly::fakes {
namespace detail {

std::string lower(std::string s) {
  // Casting to unsigned char first keeps tolower defined for bytes above 127, whose plain char
  // value may be negative.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool iequal(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// A missing key reads as the empty string, so a caller cannot tell an absent field from one sent
// empty.
std::string get(const std::map<std::string, std::string>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

bool all_digits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Accepts "@", "*", and names of letters, digits, '-' and '.' after one optional leading "*." is
// stripped. For example, "*.www" checks "www" and passes, while "*.*.a" leaves "*.a", whose '*'
// fails the character test.
bool valid_record_name(const std::string& name) {
  if (name == "@" || name == "*") return true;
  std::string rest = name.rfind("*.", 0) == 0 ? name.substr(2) : name;
  // Empty labels are rejected: "a..b", ".a" and "a." all fail here.
  if (rest.empty() || rest.front() == '.' || rest.back() == '.' || rest.find("..") != std::string::npos)
    return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  });
}

// Only quote and backslash get a backslash before them; every other byte, control bytes included,
// is copied unchanged.
std::string json_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Only '<', '>' and '&' become entities; quotes pass through as they are.
std::string xml_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

FakeResponse json(const std::string& body) {
  FakeResponse r;
  r.content_type = "application/json; charset=utf-8";
  r.body = body;
  return r;
}

FakeResponse html(const std::string& body) {
  FakeResponse r;
  r.body = body;
  return r;
}

}  // namespace detail

using namespace detail;

// Decodes "%XX" with two hex digits into one byte and, when plus_is_space is set, '+' into a
// space; "a+b%21" gives "a b!". A '%' without two hex digits after it is copied as it stands.
std::string form_decode(const std::string& text, bool plus_is_space) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plus_is_space) {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits on '&', skips empty pieces such as the middle of "a=1&&b=2", and decodes key and value
// with '+' as a space. A piece with no '=' maps its key to "".
std::map<std::string, std::string> parse_form(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    std::string piece = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!piece.empty()) {
      size_t eq = piece.find('=');
      std::string key = form_decode(piece.substr(0, eq), true);
      std::string value = eq == std::string::npos ? std::string() : form_decode(piece.substr(eq + 1), true);
      out.emplace(key, value);  // the first of a repeated field counts
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return out;
}

// Splits on ';', trims leading spaces of each piece and trailing spaces of the name, and keeps the
// value byte for byte. A name seen twice keeps its first value.
std::map<std::string, std::string> parse_cookies(const std::string& header) {
  std::map<std::string, std::string> out;
  std::stringstream in(header);
  std::string piece;
  while (std::getline(in, piece, ';')) {
    size_t b = piece.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    piece = piece.substr(b);
    size_t eq = piece.find('=');
    std::string name = piece.substr(0, eq);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string value = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
    out.emplace(name, value);
  }
  return out;
}

// Requires a dot and at most 253 characters, so "localhost" and "a." fail while "example.com"
// passes.
bool valid_domain_name(const std::string& name) {
  if (name.empty() || name.size() > 253 || name.find('.') == std::string::npos) return false;
  if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  });
}

bool valid_ipv4(const std::string& text) {
  int parts = 0;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!all_digits(part) || part.size() > 3 || std::stoi(part) > 255) return false;
    ++parts;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

// --- FakeConsole ---

FakeResponse FakeConsole::handle(const FakeRequest& request) {
  // An empty contains matches every request to the path; otherwise the text may appear in either
  // the query or the body.
  auto matches = [&](const std::string& path, const std::string& contains) {
    return request.path == path && (contains.empty() || request.query.find(contains) != std::string::npos ||
                                    request.body.find(contains) != std::string::npos);
  };
  {
    std::unique_lock lock(mutex_);
    log_.push_back(request);
    log_.back().at = std::chrono::steady_clock::now();
    // wait_for releases mutex_ while the request waits, so other requests and release() can
    // proceed; the request leaves when holding_ turns false or after 20 seconds.
    if (holding_ && matches(hold_path_, hold_contains_)) {
      ++held_now_;
      held_changed_.notify_all();
      held_changed_.wait_for(lock, std::chrono::seconds(20), [this] { return !holding_; });
      --held_now_;
    }
    // Rules are tried in the order fail() added them. The first matching rule with times left is
    // used up by one and answers, so two rules for one path take effect one after the other.
    for (auto& rule : fail_rules_) {
      if (rule.times > 0 && matches(rule.path, rule.contains)) {
        --rule.times;
        if (rule.mode == FailMode::EmptyAnswer) {
          FakeResponse empty;
          empty.status = 500;
          return empty;
        }
        // failure_answer runs with mutex_ still held, whereas answer() below runs after the block
        // has released it.
        return failure_answer(request);
      }
    }
  }
  return answer(request);
}

void FakeConsole::fail(const std::string& path, const std::string& contains, int times, FailMode mode) {
  std::lock_guard lock(mutex_);
  fail_rules_.push_back({path, contains, times, mode});
}

void FakeConsole::hold(const std::string& path, const std::string& contains) {
  std::lock_guard lock(mutex_);
  hold_path_ = path;
  hold_contains_ = contains;
  holding_ = true;
}

void FakeConsole::release() {
  std::lock_guard lock(mutex_);
  holding_ = false;
  held_changed_.notify_all();
}

int FakeConsole::held() const {
  std::lock_guard lock(mutex_);
  return held_now_;
}

std::vector<FakeRequest> FakeConsole::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<FakeRequest> FakeConsole::requests_to(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<FakeRequest> out;
  for (const auto& r : log_)
    if (r.path == path) out.push_back(r);
  return out;
}

void FakeConsole::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Produces "t" followed by 16 hex digits derived from the increasing counter, so tokens differ
// within one console and repeat in the same order in a fresh console.
std::string FakeConsole::next_token() {
  // Called with the lock held.
  static const char* hex = "0123456789abcdef";
  unsigned long v = ++token_counter_ * 2654435761UL + 977;
  std::string out = "t";
  for (int i = 0; i < 16; ++i) {
    out += hex[v & 15];
    v = v * 6364136223846793005ULL + 1442695040888963407ULL;
    v ^= v >> 29;
  }
  return out;
}

// --- mounting ---

void mount_console(FakeServer& server, FakeConsole& console) {
  // The lambda holds a reference to console, so the console must outlive every request the server
  // can still serve.
  server.set_fallback([&console](const RecordedRequest& recorded, Reply& reply) {
    FakeRequest request{recorded.method, recorded.path, recorded.query, recorded.body,
                        recorded.header("Cookie")};
    FakeResponse response = console.handle(request);
    reply.status = response.status;
    reply.content_type = response.content_type;
    reply.body = response.body;
    for (const auto& cookie : response.set_cookies) reply.set_cookie(cookie);
    // redirect() is given the response's own status, so that status is kept and a Location header
    // is added after the cookies.
    if (!response.location.empty()) reply.redirect(response.location, response.status);
  });
}

DnspodSite::DnspodSite() {
  mount_console(server, console);
  point_endpoints({{"DNSPOD_WEB", &server}});
  trust_test_ca();
}

// stop() joins every connection thread, so no request is still inside console.handle once this
// returns.
DnspodSite::~DnspodSite() { server.stop(); }

Dns51Site::Dns51Site() {
  mount_console(server, console);
  point_endpoints({{"DNS51_WEB", &server}});
  trust_test_ca();
}

Dns51Site::~Dns51Site() { server.stop(); }

}  // namespace tessaly::fakes
