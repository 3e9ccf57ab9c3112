// The endpoint table and its override.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/http/endpoints.h"
#include "core/http/network.h"
#include "core/text/files.h"
#include "support/fresh_services.h"

using namespace tessaly;

namespace {

// The key list must match the default table in size, so a key added to the table but not listed
// here makes this test fail.
TEST(HttpEndpoints, EveryKeyHasASchemeAndADefaultHost) {
  const char* keys[] = {"DNSPOD_WEB",       "DNS51_WEB",        "BAIDU_WEB_SEARCH", "BAIDU_HOME",
                        "BAIDU_SUGGEST",    "BAIDU_PING",       "BAIDU_TRANSLATE",  "WORDLIB_HOME",
                        "WORDLIB_SEARCH",   "WORDLIB_DATA",     "AIZHAN_LOGIN",     "AIZHAN_KEYWORDS",
                        "AIZHAN_BAIDURANK", "KANDIANBAO_WAJUE", "TAOBAO_SUGGEST",   "SOGOU_INDEX_SEARCH",
                        "SOGOU_INDEX_HINT", "BING_HOME",        "BING_SUGGEST",     "SO360_SUGGEST",
                        "CHINAZ_WHOIS",     "CHINAZ_IP",        "IP138_LOOKUP",     "PRODUCT_HOME",
                        "PRODUCT_HOME_ALT", "MINER_HELP",       "BAIDU_PUSH_API"};
  test::FreshServices<> services;
  EXPECT_EQ(default_endpoints().size(), std::size(keys));
  for (const char* key : keys) {
    RemoteEndpoint e = endpoint(key);
    EXPECT_FALSE(e.host.empty()) << key;
    // rfind(prefix, 0) == 0 is a prefix test: only keys beginning with "DNS" (DNSPOD_WEB,
    // DNS51_WEB) expect https, and every other key expects http.
    std::string expected_scheme = std::string(key).rfind("DNS", 0) == 0 ? "https" : "http";
    EXPECT_EQ(e.scheme, expected_scheme) << key;
  }
  // endpoint_base joins the scheme and host with "://" and adds no path or trailing slash.
  EXPECT_EQ(endpoint_base("BAIDU_WEB_SEARCH"), "http://www.baidu.com");
}

TEST(HttpEndpoints, OverridesFromTextAndFromTheFiles) {
  test::FreshServices<> services;
  // One text covers each parsing rule at once: CRLF and LF endings, a whole-line comment, a
  // trailing "#" comment, spaces around "=", an upper-case scheme, a scheme other than http(s) and
  // a line with no "=".
  services.network().set_endpoint_overrides(
      "# test services\r\n"
      "BAIDU_WEB_SEARCH = http://127.0.0.1:8080/   # trailing slash dropped\r\n"
      "DNSPOD_WEB=HTTPS://dns.example.net\n"
      "BING_HOME = ftp://elsewhere\n"
      "nonsense line\n");
  EXPECT_EQ(endpoint_base("BAIDU_WEB_SEARCH"), "http://127.0.0.1:8080");
  // The upper-case HTTPS scheme comes back lower-cased.
  EXPECT_EQ(endpoint_base("DNSPOD_WEB"), "https://dns.example.net");
  EXPECT_EQ(endpoint_base("BING_HOME"), "http://cn.bing.com");  // not http(s): the default stays
  // A key the overrides never name keeps its default.
  EXPECT_EQ(endpoint_base("BAIDU_HOME"), "http://www.baidu.com");

  // Without lines set, the program folder's endpoints.conf, or the file TESSALY_ENDPOINTS names.
  write_file(services.folder().file("endpoints.conf"), "BAIDU_PING = http://localhost:9001\r\n");
  services.network().reload_endpoint_overrides();
  EXPECT_EQ(endpoint_base("BAIDU_PING"), "http://localhost:9001");
  // Reloading reads the file and drops the overrides set from text above, so the search key is
  // back at its default.
  EXPECT_EQ(endpoint_base("BAIDU_WEB_SEARCH"), "http://www.baidu.com");

  std::string file = services.folder().file("endpoints.txt");
  write_file(file, "BAIDU_HOME = http://localhost:9000\r\n");
  ::setenv("TESSALY_ENDPOINTS", file.c_str(), 1);
  services.network().reload_endpoint_overrides();
  EXPECT_EQ(endpoint_base("BAIDU_HOME"), "http://localhost:9000");
  // With the variable set, the named file is read instead of endpoints.conf, so the ping key loses
  // the override it had from that file.
  EXPECT_EQ(endpoint_base("BAIDU_PING"), "http://ping.baidu.com");
  ::unsetenv("TESSALY_ENDPOINTS");
}

}  // namespace
