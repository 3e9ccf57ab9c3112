/*
 * Wraps libcurl's shared cookie store as the program-wide store. Reads fetch CURLINFO_COOKIELIST
 * and parse each Netscape-format line into a StoredCookie. Writes feed Netscape lines, or "ALL",
 * through CURLOPT_COOKIELIST. Every access takes the store's lock and a handle from transport and
 * frees that handle before the lock drops. Writes then call the network's cookie listener.
 * Matching by domain, path and secure flag decides both what cookie_store_get returns and what
 * cookie_store_clear removes. cookie_store_set turns a Set-Cookie value into a cookie and stores
 * it through cookie_store_put.
 */
#include "core/http/cookie_store.h"

#include <algorithm>
#include <ctime>

#include "core/http/http.h"
#include "core/http/network.h"
#include "core/http/transport.h"
#include "core/services.h"
#include "core/text/text.h"

namespace tessaly {
namespace {

// libcurl's export format: [#HttpOnly_][.]domain TAB tailmatch TAB path TAB secure TAB expires
// TAB name TAB value.
bool parse_netscape(std::string_view line, StoredCookie& c) {
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  // Resets the output first, so fields a line cannot fill keep their defaults and a false return
  // leaves no stale data.
  c = StoredCookie{};
  if (line.substr(0, kHttpOnly.size()) == kHttpOnly) {
    c.http_only = true;
    line.remove_prefix(kHttpOnly.size());
  }
  std::vector<std::string_view> f;
  size_t pos = 0;
  // Takes exactly six tab-ended fields; the seventh takes the rest of the line, so a value holding
  // a tab stays whole. A line with fewer than six tabs is rejected.
  while (f.size() < 6) {
    size_t tab = line.find('\t', pos);
    if (tab == std::string_view::npos) return false;
    f.push_back(line.substr(pos, tab - pos));
    pos = tab + 1;
  }
  f.push_back(line.substr(pos));
  std::string_view domain = f[0];
  while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  c.domain = to_lower(domain);
  c.include_subdomains = f[1] == "TRUE";
  c.path = std::string(f[2]);
  c.secure = f[3] == "TRUE";
  // A non-numeric expiry reads as 0, that is a session cookie.
  c.expires = std::atoll(std::string(f[4]).c_str());
  c.name = std::string(f[5]);
  c.value = std::string(f[6]);
  return !c.domain.empty();
}

// Removes tabs and line breaks so no field can split the line into extra fields or extra cookies.
std::string clean(std::string_view field) {
  std::string out;
  for (char ch : field)
    if (ch != '\t' && ch != '\r' && ch != '\n') out.push_back(ch);
  return out;
}

// Domain cookies are written with a leading dot, which parse_netscape strips again; an empty path
// is written as "/".
std::string to_netscape(const StoredCookie& c) {
  std::string line = c.http_only ? "#HttpOnly_" : "";
  line += (c.include_subdomains ? "." : "") + clean(c.domain);
  line += c.include_subdomains ? "\tTRUE\t" : "\tFALSE\t";
  line += (c.path.empty() ? std::string("/") : clean(c.path)) + (c.secure ? "\tTRUE\t" : "\tFALSE\t");
  line += std::to_string(c.expires) + "\t" + clean(c.name) + "\t" + clean(c.value);
  return line;
}

// The caller must hold the store's lock. Expired cookies are skipped and session cookies (expires
// 0) kept: at now = 1000, expires 999 is dropped and 1001 kept.
std::vector<StoredCookie> list_locked(CURL* h) {
  std::vector<StoredCookie> out;
  curl_slist* cookies = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_COOKIELIST, &cookies) != CURLE_OK) return out;
  long long now = static_cast<long long>(std::time(nullptr));
  for (curl_slist* e = cookies; e; e = e->next) {
    StoredCookie c;
    if (parse_netscape(e->data, c) && (c.expires == 0 || c.expires > now)) out.push_back(std::move(c));
  }
  curl_slist_free_all(cookies);
  return out;
}

// For the domain "example.com" with sub-domains, "a.example.com" is covered but "badexample.com"
// is not, because of the dot check before the suffix.
bool domain_covers(const StoredCookie& c, std::string_view host) {
  if (host == c.domain) return true;
  return c.include_subdomains && host.size() > c.domain.size() &&
         host.substr(host.size() - c.domain.size()) == c.domain &&
         host[host.size() - c.domain.size() - 1] == '.';
}

// "/a" covers "/a" and "/a/b" but not "/ab"; "/a/" covers "/a/b". An empty path or "/" covers
// everything.
bool path_covers(std::string_view cookie_path, std::string_view path) {
  if (cookie_path.empty() || cookie_path == "/") return true;
  if (path.substr(0, cookie_path.size()) != cookie_path) return false;
  return path.size() == cookie_path.size() || cookie_path.back() == '/' || path[cookie_path.size()] == '/';
}

struct Target {
  std::string host;
  std::string path = "/";
  bool https = false;
};

// A bare host is cut at its first ':' or '/' and lower-cased, with path "/" and no https:
// "Host:8080/x" gives host "host". For a URL, the query and fragment are cut from the path.
Target target_of(std::string_view url_or_host) {
  Target t;
  if (url_or_host.find("://") != std::string_view::npos) {
    t.host = url_host(url_or_host);
    t.path = url_path(url_or_host);
    size_t q = t.path.find_first_of("?#");
    if (q != std::string::npos) t.path.resize(q);
    t.https = to_lower(url_or_host.substr(0, 5)) == "https";
  } else {
    t.host = to_lower(url_or_host.substr(0, url_or_host.find_first_of(":/")));
  }
  return t;
}

// Runs fn(handle) under the store's lock, then tells the listener.
template <class F>
void write_store(F fn) {
  // Without a handle nothing is written and the listener is not called.
  Network& net = network();
  {
    auto lock = transport::lock_cookie_store(net);
    CURL* h = transport::cookie_store_handle(net);
    if (!h) return;
    fn(h);
    // The handle is freed here inside the lock's scope; the listener is called only after the lock
    // is released.
    curl_easy_cleanup(h);
  }
  net.notify_cookies_changed();
}

}  // namespace

std::vector<StoredCookie> cookie_store_list() {
  // A store nothing has used yet is empty; listing it needs no libcurl (the embedded browsers'
  // profile lists it when the program starts their engine).
  Network& net = network();
  if (!transport::cookie_store_made(net)) return {};
  auto lock = transport::lock_cookie_store(net);
  CURL* h = transport::cookie_store_handle(net);
  if (!h) return {};
  std::vector<StoredCookie> out = list_locked(h);
  curl_easy_cleanup(h);
  return out;
}

Text cookie_store_get(std::string_view url_or_host) {
  Target t = target_of(url_or_host);
  std::vector<StoredCookie> sent;
  // Secure cookies are kept only for an https target, so a bare host never receives them.
  for (auto& c : cookie_store_list())
    if (domain_covers(c, t.host) && path_covers(c.path, t.path) && (!c.secure || t.https))
      sent.push_back(std::move(c));
  // As a request sends them: longer paths first, otherwise in the order they were stored.
  std::stable_sort(sent.begin(), sent.end(), [](const StoredCookie& a, const StoredCookie& b) {
    return a.path.size() > b.path.size();
  });
  std::vector<std::string> pieces;
  // A cookie with no name is sent as its value alone.
  for (const auto& c : sent) pieces.push_back(c.name.empty() ? c.value : c.name + "=" + c.value);
  return join_text(pieces, "; ");
}

void cookie_store_put(const StoredCookie& cookie) {
  // A cookie without a domain is dropped silently, with no write and no notification.
  if (cookie.domain.empty()) return;
  std::string line = to_netscape(cookie);
  write_store([&](CURL* h) { curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str()); });
}

bool cookie_store_set(std::string_view url_or_host, std::string_view set_cookie) {
  Target t = target_of(url_or_host);
  if (t.host.empty()) return false;
  std::vector<std::string> parts = split_text(set_cookie, ";");
  if (parts.empty()) return false;
  StoredCookie c;
  c.domain = t.host;
  std::string first = trim_both(parts[0]);
  size_t eq = first.find('=');
  if (eq == std::string::npos) return false;
  c.name = trim_both(first.substr(0, eq));
  c.value = trim_both(first.substr(eq + 1));
  // Max-Age wins whichever order the attributes come in. An Expires before it is overwritten, and
  // one after it is skipped.
  bool has_max_age = false;
  for (size_t i = 1; i < parts.size(); ++i) {
    std::string attr = trim_both(parts[i]);
    size_t aeq = attr.find('=');
    std::string key = to_lower(trim_both(attr.substr(0, aeq)));
    std::string value = aeq == std::string::npos ? std::string() : trim_both(attr.substr(aeq + 1));
    if (key == "domain" && !value.empty()) {
      std::string d = to_lower(value);
      while (!d.empty() && d.front() == '.') d.erase(0, 1);
      StoredCookie probe;
      probe.domain = d;
      probe.include_subdomains = true;
      if (d.empty() || !domain_covers(probe, t.host)) return false;
      c.domain = d;
      c.include_subdomains = true;
    } else if (key == "path" && !value.empty() && value.front() == '/') {
      c.path = value;
    } else if (key == "expires" && !has_max_age) {
      // An unparseable date (-1) leaves a session cookie. A date at or before the epoch becomes 1,
      // a past time, so the put deletes the cookie.
      time_t when = curl_getdate(value.c_str(), nullptr);
      if (when != -1) c.expires = when > 0 ? static_cast<long long>(when) : 1;
    } else if (key == "max-age") {
      has_max_age = true;
      // A Max-Age of 0, a negative one or a non-number becomes 1, which is past, so the cookie is
      // deleted.
      long long seconds = std::atoll(value.c_str());
      c.expires = seconds > 0 ? static_cast<long long>(std::time(nullptr)) + seconds : 1;
    } else if (key == "secure") {
      c.secure = true;
    } else if (key == "httponly") {
      c.http_only = true;
    }
  }
  cookie_store_put(c);
  return true;
}

// Lists every cookie under the lock, wipes the store and re-adds the survivors. For host "a.b.com"
// it removes "a.b.com", any "x.a.b.com" and a domain cookie of "b.com". It keeps a host-only
// "b.com" and "c.b.com".
void cookie_store_clear(std::string_view host_text) {
  std::string host = target_of(host_text).host;
  if (host.empty()) return;
  write_store([&](CURL* h) {
    std::vector<StoredCookie> all = list_locked(h);
    curl_easy_setopt(h, CURLOPT_COOKIELIST, "ALL");
    StoredCookie under_host;
    under_host.domain = host;
    under_host.include_subdomains = true;
    for (const auto& c : all) {
      bool sent_to_host = domain_covers(c, host);
      bool below_host = domain_covers(under_host, c.domain);
      if (!sent_to_host && !below_host) curl_easy_setopt(h, CURLOPT_COOKIELIST, to_netscape(c).c_str());
    }
  });
}

void cookie_store_clear_all() {
  write_store([](CURL* h) { curl_easy_setopt(h, CURLOPT_COOKIELIST, "ALL"); });
}

}  // namespace tessaly
