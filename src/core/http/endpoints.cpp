/*
 * Resolves service keys to a scheme and host. Override text is parsed into a map by key, and a
 * built-in table gives the defaults. endpoint looks in the active network's overrides first, then
 * the table, and falls back to an empty host.
 */
#include "core/http/endpoints.h"

#include <optional>

#include "core/http/network.h"
#include "core/services.h"
#include "core/text/text.h"

namespace tessaly {

// CRs become line breaks so CRLF and CR-only files split alike. The empty lines this produces have
// no '=' and are skipped. '#' cuts the rest of a line.
EndpointOverrides parse_endpoint_overrides(std::string_view lines) {
  EndpointOverrides out;
  std::string text(lines);
  for (auto& c : text)
    if (c == '\r') c = '\n';
  for (const auto& raw : split_text(text, "\n")) {
    std::string line = raw.substr(0, raw.find('#'));
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim_both(line.substr(0, eq));
    std::string value = trim_both(line.substr(eq + 1));
    size_t sep = value.find("://");
    if (key.empty() || sep == std::string::npos) continue;
    std::string scheme = to_lower(value.substr(0, sep));
    std::string host = value.substr(sep + 3);
    while (!host.empty() && host.back() == '/') host.pop_back();
    // The request functions speak http and https only; any other line is ignored.
    if ((scheme != "http" && scheme != "https") || host.empty()) continue;
    // A later line for the same key replaces an earlier one.
    out[key] = RemoteEndpoint{key, scheme, host};
  }
  return out;
}

const std::vector<RemoteEndpoint>& default_endpoints() {
  // Built once, on the first call, and shared by every caller after that.
  static const std::vector<RemoteEndpoint> table = {
      {"DNSPOD_WEB", "https", "www.dnspod.cn"},
      {"DNS51_WEB", "https", "www.51dns.com"},
      {"BAIDU_WEB_SEARCH", "http", "www.baidu.com"},
      {"BAIDU_HOME", "http", "www.baidu.com"},
      {"BAIDU_SUGGEST", "http", "suggestion.baidu.com"},
      {"BAIDU_PING", "http", "ping.baidu.com"},
      {"BAIDU_PUSH_API", "http", "data.zz.baidu.com"},
      {"BAIDU_TRANSLATE", "http", "fanyi.baidu.com"},
      {"WORDLIB_HOME", "http", "www.ciku5.com"},
      {"WORDLIB_SEARCH", "http", "www.ciku5.com"},
      {"WORDLIB_DATA", "http", "www.ciku5.com"},
      {"AIZHAN_LOGIN", "http", "www.aizhan.com"},
      {"AIZHAN_KEYWORDS", "http", "ci.aizhan.com"},
      {"AIZHAN_BAIDURANK", "http", "baidurank.aizhan.com"},
      {"KANDIANBAO_WAJUE", "http", "www.kandianbao.com"},
      {"TAOBAO_SUGGEST", "http", "suggest.taobao.com"},
      {"SOGOU_INDEX_SEARCH", "http", "index.sogou.com"},
      {"SOGOU_INDEX_HINT", "http", "index.sogou.com"},
      {"BING_HOME", "http", "cn.bing.com"},
      {"BING_SUGGEST", "http", "api.bing.com"},
      {"SO360_SUGGEST", "http", "sug.so.360.cn"},
      {"CHINAZ_WHOIS", "http", "whois.chinaz.com"},
      {"CHINAZ_IP", "http", "ip.tool.chinaz.com"},
      {"IP138_LOOKUP", "http", "www.ip138.com"},
      {"PRODUCT_HOME", "http", "www.tessaly.cn"},
      {"PRODUCT_HOME_ALT", "http", "www.tessaly.com.cn"},
      {"MINER_HELP", "http", "www.tessaly.cn"},
  };
  return table;
}

RemoteEndpoint endpoint(std::string_view key) {
  // The override is looked up again on each call, so a change of network takes effect at once.
  if (std::optional<RemoteEndpoint> e = network().endpoint_override(key)) return *e;
  for (const auto& e : default_endpoints())
    if (e.key == key) return e;
  return RemoteEndpoint{std::string(key), "http", ""};
}

Text endpoint_base(std::string_view key) {
  RemoteEndpoint e = endpoint(key);
  return e.scheme + "://" + e.host;
}

}  // namespace tessaly
