// URL, header, percent-encoding and cookie-text helpers.
#include <gtest/gtest.h>

#include "core/http/http.h"
#include "support/test_support.h"

using namespace tessaly;

namespace {

struct HostCase {
  const char* url;
  // With root_only set, subdomains are dropped, so "a.b.c.example.cn" gives "example.cn", while
  // the single-label "localhost" survives. keep_port keeps the ":port" suffix.
  bool root_only, keep_port;
  const char* host;
};

// Each row feeds url_host one URL and its two flags. The host comes back lower-cased. A missing
// scheme or a path after the host changes nothing, an IP address is kept whole, and an empty URL
// gives an empty host.
TEST(HttpUrl, HostTable) {
  const HostCase cases[] = {
      {"HTTPS://WWW.Example.COM:8080/Path?q=1", false, false, "www.example.com"},
      {"HTTPS://WWW.Example.COM:8080/Path?q=1", false, true, "www.example.com:8080"},
      {"HTTPS://WWW.Example.COM:8080/Path?q=1", true, false, "example.com"},
      {"http://a.b.c.example.cn/x", true, false, "example.cn"},
      {"example.com", false, false, "example.com"},
      {"Example.com/dir/file.html", false, false, "example.com"},
      {"localhost:81", true, true, "localhost:81"},
      {"http://127.0.0.1:9000", false, false, "127.0.0.1"},
      {"", false, false, ""},
  };
  // The flags are streamed after the URL because the same URL appears in three rows, and only the
  // flags tell a failing row apart.
  for (const auto& c : cases)
    EXPECT_EQ(url_host(c.url, c.root_only, c.keep_port), c.host)
        << c.url << " " << c.root_only << c.keep_port;
}

TEST(HttpUrl, PortTable) {
  // With no port written, the rows expect 443 for an https scheme in either letter case and 80
  // otherwise, including when there is no scheme at all.
  const std::pair<const char*, int> cases[] = {
      {"HTTPS://WWW.Example.COM:8080/Path", 8080},
      {"https://example.com/", 443},
      {"HTTPS://example.com", 443},
      {"http://example.com", 80},
      {"example.com:81/x", 81},
      {"example.com", 80},
  };
  for (const auto& [url, port] : cases) EXPECT_EQ(url_port(url), port) << url;
}

TEST(HttpUrl, PathTable) {
  // The path keeps its query exactly as written, with percent escapes and quotes untouched. It is
  // "/" when nothing follows the host.
  const std::pair<const char*, const char*> cases[] = {
      {"http://example.com", "/"},
      {"example.com", "/"},
      {"http://Example.COM/A/b.html?x=1&y=%3A", "/A/b.html?x=1&y=%3A"},
      {"https://example.com:8443/s?wd=\"a.com\"", "/s?wd=\"a.com\""},
      {"example.com/x", "/x"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(url_path(url), path) << url;
}

// The rows show that the split is at the first colon, since "a:b" stays whole in the value. Spaces
// around both parts are trimmed, and a line without a colon yields an empty name and an empty
// value.
TEST(HttpUrl, HeaderNameAndValue) {
  EXPECT_EQ(header_name("Content-Type: text/html"), "Content-Type");
  EXPECT_EQ(header_value("Content-Type: text/html"), "text/html");
  EXPECT_EQ(header_name("  X-Id :  a:b  "), "X-Id");
  EXPECT_EQ(header_value("  X-Id :  a:b  "), "a:b");
  EXPECT_EQ(header_name("no colon"), "");
  EXPECT_EQ(header_value("no colon"), "");
}

TEST(HttpUrl, EncodeTable) {
  struct Case {
    std::string text;
    bool keep_safe, utf8;
    const char* encoded;
  };
  // keep_safe leaves letters, digits, "-" and "." as they are, but still escapes "+", ":", "/" and
  // space. Without it, every byte is escaped, so "ab" becomes "%61%62". The utf8 flag turns the
  // GBK text into UTF-8 before escaping, so one character gives three escapes instead of two.
  const Case cases[] = {
      {gbk("中"), true, true, "%E4%B8%AD"},
      {gbk("中"), true, false, "%D6%D0"},
      {"site:a-b.com/x y", true, true, "site%3Aa-b.com%2Fx%20y"},
      {"Az09-.", true, false, "Az09-."},
      {"ab", false, false, "%61%62"},
      {"a+b", true, false, "a%2Bb"},
      {"", true, true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(url_encode(c.text, {c.keep_safe, c.utf8}), c.encoded) << c.encoded;
}

// Hex digits are accepted in either case, and "+" is not turned into a space. A "%" without two
// hex digits after it stays literal. Decoding with utf8 converts the bytes back to GBK, so the
// encode-then-decode round trip returns the original text.
TEST(HttpUrl, DecodeTable) {
  EXPECT_EQ(url_decode("%E4%B8%AD", {.utf8 = true}), gbk("中"));
  EXPECT_EQ(url_decode("%d6%D0"), gbk("中"));
  EXPECT_EQ(url_decode("a%20b+c"), "a b+c");
  EXPECT_EQ(url_decode("100%"), "100%");
  EXPECT_EQ(url_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(url_decode(url_encode(gbk("收录 查询/x"), {.keep_safe = true, .utf8 = true}), {.utf8 = true}),
            gbk("收录 查询/x"));
}

TEST(HttpUrl, MergeCookiesTable) {
  struct Case {
    const char* jar;
    const char* fresh;
    const char* merged;
  };
  const Case cases[] = {
      {"a=1; b=2", "b=3; x=deleted", "b=3; a=1"},  // new values first, deleted dropped
      {"a=1; b=2", "a=deleted", "b=2"},            // deleting an old cookie
      {"a=1; b=2", "", "a=1; b=2"},
      {"", "a=1", "a=1"},
      {"a = 1;a=1; ", "", "a=1"},                     // spaces removed, repeated pieces once
      {"x=1", "y=hello world", "y=helloworld; x=1"},  // values lose their spaces
      {"sid=1; flag", "flag", "flag; sid=1"},         // a piece without "=" is its own name
      {"A=1", "a=2", "a=2; A=1"},                     // names compare exactly
  };
  // The jar is copied into a string because merge_cookies writes the merged result back into its
  // first argument.
  for (const auto& c : cases) {
    std::string jar = c.jar;
    merge_cookies(jar, c.fresh);
    EXPECT_EQ(jar, c.merged) << c.jar << " + " << c.fresh;
  }
}

}  // namespace
