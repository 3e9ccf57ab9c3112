// Domain information query's plain part: page and decoded texts, the whois and IP patterns, the
// whois worker's retries against the fake Chinaz pages, and the export texts.
#include <gtest/gtest.h>

#include "core/http/endpoints.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "domains/domain_info.h"
#include "fakes/chinaz.h"
#include "fakes/fake_server.h"
#include "support/fresh_services.h"

using namespace tessaly;
using namespace tessaly::fakes;

namespace {

// The endpoint overrides are given as "NAME = url" lines. They move the whois and IP page bases to
// test hosts, one of them with a port, so both URL builders can be checked without a server.
TEST(DomainsDomainInfo, UrlsCarryTheDomainAsTyped) {
  test::FreshServices<> services;
  services.network().set_endpoint_overrides(
      "CHINAZ_WHOIS = http://whois.test\nCHINAZ_IP = http://ip.test:8080");
  // The domain is appended verbatim after "Domain=", and "&isforceupdate=1" is always added at the
  // end. Nothing is percent-encoded, so a GBK-encoded name and a space both pass through byte for
  // byte.
  EXPECT_EQ(whois_url("a.com"), "http://whois.test/?Domain=a.com&isforceupdate=1");
  EXPECT_EQ(whois_url(gbk("中文.cn")), "http://whois.test/?Domain=" + gbk("中文.cn") + "&isforceupdate=1");
  EXPECT_EQ(ip_page_url("a b"), "http://ip.test:8080/?IP=a b");
}

TEST(DomainsDomainInfo, PageTextStopsAtZeroAndDecodedTextDecodesPercentsThenUtf8) {
  // The page text ends at the first zero byte, so of the five bytes "ab\0cd" only "ab" is kept.
  EXPECT_EQ(info_page_text(std::string("ab\0cd", 5)), "ab");
  // Each case pairs a raw page with its decoded text. Expected values go through gbk(), so
  // decoding gives that encoding whether the input came as %XX escapes or as raw UTF-8.
  struct Case {
    std::string page, decoded;
  } cases[] = {
      {"plain", "plain"},
      {"%E6%B3%A8%E5%86%8C", gbk("注册")},
      {"注册商：x", gbk("注册商：x")},  // raw UTF-8 reads as UTF-8 too
      {"a%2Db%2db", "a-b-b"},           // any case of hex digits
      {"100%", "100%"},
      {"%zz%4", "%zz%4"},
  };
  // Escapes are read two hex digits at a time: "%2D" and "%2d" both become '-'. A trailing "%", or
  // a "%" not followed by two hex digits as in "%zz" and "%4", is kept literally.
  for (const auto& c : cases) EXPECT_EQ(info_decoded_text(c.page), c.decoded) << c.page;
  // The marker must appear as exactly `<div class="div_whois">`, case-sensitive. An id attribute
  // before class, or an upper-case DIV, means no marker.
  EXPECT_TRUE(has_whois_marker("x<div class=\"div_whois\">y"));
  EXPECT_FALSE(has_whois_marker("<div id=\"whoisinfo\" class=\"div_whois\">"));
  EXPECT_FALSE(has_whois_marker("<DIV class=\"div_whois\">"));
}

// Wraps UTF-8 field text in the whois div that carries both id and class, then converts the whole
// block with gbk(), as read_whois would see it in a page.
std::string whois_block(const std::string& fields_utf8) {
  return gbk("<div id=\"whoisinfo\" class=\"div_whois\">" + fields_utf8 + "</div>");
}

TEST(DomainsDomainInfo, WhoisFieldsOrNotRegistered) {
  struct Case {
    const char* name;
    std::string text;
    WhoisOutcome outcome;
    std::array<std::string, 6> fields;
  } cases[] = {
      {"registered",
       whois_block("注册商：Reg Inc.<br/>域名服务器：ns1.x.com<br/>DNS服务器：dns1.x.com<br/>状态：ok<br/>"
                   "更新时间：2024年01月02日<br/>创建时间：2000年03月04日<br/>过期时间：2030年05月06日<br/>"),
       WhoisOutcome::Registered,
       {"Reg Inc.", "ns1.x.com", "dns1.x.com", gbk("2024年01月02日"), gbk("2000年03月04日"),
        gbk("2030年05月06日")}},
      {"empty fields",
       whois_block("注册商：<br/>域名服务器：<br/>DNS服务器：<br/><br/>更新时间：<br/>创建时间：<br/"
                   ">过期时间：<br/>"),
       WhoisOutcome::Registered,
       {}},
      {"a block without the fields cannot be read",
       gbk("<div class=\"div_whois\">注册商：x</div>"),
       WhoisOutcome::Unreadable,
       {}},
      {"not registered",
       gbk("<div class=\"div_whois\">该域名未被注册</div>"),
       WhoisOutcome::Unregistered,
       {}},
  };
  PatternMatcher matcher;
  for (const auto& c : cases) {
    // In the registered case the six fields are, in order: registrar, name servers, DNS servers,
    // updated, created and expires. The status line between the servers and the dates is not among
    // them.
    WhoisResult r = read_whois(matcher, c.text);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    // Labels with nothing after them give empty fields, yet the outcome stays Registered. A block
    // lacking the labels altogether is Unreadable, and the not-registered text gives Unregistered
    // with every field empty.
    for (size_t j = 0; j < 6; ++j) EXPECT_EQ(r.fields[j], c.fields[j]) << c.name << " field " << j;
  }
}

TEST(DomainsDomainInfo, IpIsTheFirstResult) {
  // Only the entry numbered [1] counts: the address between its colon and "==>>" is taken without
  // the spaces around it. An empty slot, a page that starts at [2] and an empty page all give "".
  EXPECT_EQ(read_ip_address(gbk("查询结果[1]: 1.2.3.4 ==>> 1.2.3.4 查询结果[2]: 5.6.7.8 ==>>")), "1.2.3.4");
  EXPECT_EQ(read_ip_address(gbk("查询结果[1]:  ==>>")), "");
  EXPECT_EQ(read_ip_address(gbk("查询结果[2]: 5.6.7.8 ==>>")), "");
  EXPECT_EQ(read_ip_address(""), "");
}

// Keeps the status lines in order and, for each index, the last row and outcome written. Tests can
// then check both the progress messages and what each domain produced.
struct Recorder : WhoisSink {
  std::vector<std::string> statuses;
  std::map<int, DomainInfoRow> rows;
  std::map<int, ItemOutcome> outcomes;
  void status(const Text& line) override { statuses.push_back(line); }
  void write_row(int index, const DomainInfoRow& row, ItemOutcome outcome) override {
    rows[index] = row;
    outcomes[index] = outcome;
  }
};

class WhoisRunTest : public ::testing::Test {
 protected:
  // Both endpoints go to the one fake server before each test, so the fake pages answer whois and
  // IP requests alike.
  void SetUp() override { point_endpoints({{"CHINAZ_WHOIS", &server}, {"CHINAZ_IP", &server}}); }
  test::FreshServices<> services;
  // Members are constructed in declaration order, so server exists before chinaz is built with a
  // reference to it.
  FakeServer server;
  FakeChinaz chinaz{server};
};

TEST_F(WhoisRunTest, RegisteredUnregisteredAndLatePagesInLineOrder) {
  Job job;
  // a.com gets a complete whois page. free.cn has no entry, and the fake answers it as a
  // not-registered domain.
  chinaz.set_whois("a.com", {.registrar = "Reg-A",
                             .name_servers = "ns.a",
                             .dns_servers = "dns.a",
                             .updated = "2024-01-02",
                             .created = "2001-02-03",
                             .expires = "2030-04-05"});
  // With missing = 2, late.com's first two pages come back incomplete. The worker retries, and the
  // third page yields the registrar.
  chinaz.set_whois("late.com", {.registrar = "注册商B", .missing = 2});
  Recorder sink;
  int delays = 0;
  // delay_ms counts its calls and returns 0, so no real delay is taken. A 1 ms retry pause keeps
  // late.com's retries quick.
  WhoisOptions o{.domains = {"a.com", "free.cn", "late.com"},
                 .delay_ms = [&] { return ++delays, 0; },
                 .retry_pause_ms = 1};
  run_whois_query(job, o, sink);
  // Each domain first gets a loading line. A readable registered page then adds a success line and
  // a registered line, while the unregistered domain gets only its own line. The retries for
  // late.com add no status lines.
  EXPECT_EQ(
      sink.statuses,
      (std::vector<std::string>{
          gbk("正在访问域名-a.com -正在加载中..请勿关闭。\r\n"), gbk("域名：a.com访问成功。。。\r\n"),
          gbk("域名：a.com是注册好的域名哦。\r\n"), gbk("正在访问域名-free.cn -正在加载中..请勿关闭。\r\n"),
          gbk("域名：free.cn是未注册的域名。\r\n"), gbk("正在访问域名-late.com -正在加载中..请勿关闭。\r\n"),
          gbk("域名：late.com访问成功。。。\r\n"), gbk("域名：late.com是注册好的域名哦。\r\n")}));
  EXPECT_EQ(sink.rows[0],
            (DomainInfoRow{"a.com", "Reg-A", "ns.a", "dns.a", "2024-01-02", "2001-02-03", "2030-04-05"}));
  // An unregistered domain puts the not-registered text in the registrar column and leaves the
  // other cells empty. Its outcome is Empty, not Result.
  EXPECT_EQ(sink.rows[1], (DomainInfoRow{"free.cn", gbk("该域名未被注册"), "", "", "", "", ""}));
  EXPECT_EQ(sink.rows[2][1], gbk("注册商B"));
  EXPECT_EQ(sink.outcomes, (std::map<int, ItemOutcome>{
                               {0, ItemOutcome::Result}, {1, ItemOutcome::Empty}, {2, ItemOutcome::Result}}));
  EXPECT_EQ(delays, 3);  // once per domain
  // Two incomplete pages plus the one that completes make three requests.
  EXPECT_EQ(chinaz.whois_requests("late.com"), 3);
  auto first = server.requests("/").front();
  EXPECT_EQ(first.target, "/?Domain=a.com&isforceupdate=1");
  // The first request to "/" is for a.com, with the domain raw in the query and no Cookie header.
  EXPECT_FALSE(first.has_header("Cookie"));
}

TEST_F(WhoisRunTest, APageThatNeverCompletesIsRetriedThreeTimesWithGrowingPausesThenFails) {
  Job job;
  // missing = -1 serves a page that never completes.
  chinaz.set_whois("stuck.com", {.missing = -1});
  chinaz.set_whois("b.com", {.registrar = "R"});
  Recorder sink;
  WhoisOptions o{.domains = {"stuck.com", "b.com"}, .retry_pause_ms = 40};
  auto t0 = std::chrono::steady_clock::now();
  run_whois_query(job, o, sink);
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(chinaz.whois_requests("stuck.com"), 4);  // the first request and three retries
  // Each pause grows by the base: with 40 ms they are 40, 80 and 120, so the run lasts at least
  // 240 ms.
  EXPECT_GE(waited, std::chrono::milliseconds(40 + 80 + 120));
  // Once the retries are used up, the registrar column holds the failed text and the other cells
  // stay empty.
  EXPECT_EQ(sink.rows[0], (DomainInfoRow{"stuck.com", gbk("查询失败"), "", "", "", "", ""}));
  EXPECT_EQ(sink.statuses[1], gbk("域名：stuck.com查询失败：whois页面重试3次后仍没有结果。\r\n"));
  EXPECT_EQ(sink.rows[1][1], "R");  // and the run went on
  EXPECT_EQ(sink.outcomes[0], ItemOutcome::Failed);
}

// A whois block that holds none of the fields says nothing about the domain: a failed query,
// not a registered domain with empty cells.
TEST_F(WhoisRunTest, AWhoisBlockWithoutItsFieldsIsAFailedQuery) {
  Job job;
  // Serves a whois block that holds none of the field labels.
  chinaz.set_whois("odd.com", {.unreadable = true});
  Recorder sink;
  run_whois_query(job, {.domains = {"odd.com"}, .retry_pause_ms = 1}, sink);
  EXPECT_EQ(sink.rows[0], (DomainInfoRow{"odd.com", gbk("查询失败"), "", "", "", "", ""}));
  EXPECT_EQ(sink.outcomes[0], ItemOutcome::Failed);
  // No success line is written. The failure status gives its own reason, which differs from the
  // retries-exhausted text.
  EXPECT_EQ(sink.statuses,
            (std::vector<std::string>{gbk("正在访问域名-odd.com -正在加载中..请勿关闭。\r\n"),
                                      gbk("域名：odd.com查询失败：whois页面里读不到注册信息。\r\n")}));
}

TEST_F(WhoisRunTest, IpQueryAddsOneRowPerDomainEmptyWhenUnknown) {
  Job job;
  chinaz.set_ip("a.com", "10.0.0.1");
  // Collects each add_row call in order, one per domain.
  struct Rows : IpQuerySink {
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<ItemOutcome> outcomes;
    void add_row(const Text& d, const Text& ip, ItemOutcome outcome) override {
      rows.emplace_back(d, ip);
      outcomes.push_back(outcome);
    }
  } sink;
  run_ip_query(job, {"a.com", "nowhere.cn"}, sink);
  EXPECT_EQ(sink.rows,
            (std::vector<std::pair<std::string, std::string>>{{"a.com", "10.0.0.1"}, {"nowhere.cn", ""}}));
  // nowhere.cn has no address on its page, so its row holds "" with an Empty outcome.
  EXPECT_EQ(sink.outcomes, (std::vector<ItemOutcome>{ItemOutcome::Result, ItemOutcome::Empty}));
  // A lookup that brought no answer shows the failed text, never the empty address of an
  // unknown domain.
  server.stop();
  // With the server stopped no page arrives, so the row gets the failed text and a Failed outcome
  // instead of "".
  run_ip_query(job, {"a.com"}, sink);
  EXPECT_EQ(sink.rows.back(), (std::pair<std::string, std::string>{"a.com", gbk("查询失败")}));
  EXPECT_EQ(sink.outcomes.back(), ItemOutcome::Failed);
  // The IP page request puts the domain after "IP=" as typed.
  EXPECT_EQ(server.requests("/").front().target, "/?IP=a.com");
}

TEST(DomainsDomainInfo, ExportTexts) {
  std::vector<DomainInfoRow> rows = {
      {"a.com", "Reg", "ns1", "dns1", "u", "c", "e"},
      {"free.cn", gbk("该域名未被注册"), "", "", "", "", ""},
      {"my-site.com", "1.2.3.4", "", "", "", "", ""},
      {"half.com", "Reg", "", "dns", "", "", ""},
      {},
  };
  // Each row becomes one line, numbered from 1, that joins labels and values with '-' and ends in
  // "\r\n". Empty values leave two hyphens side by side, and a default row still prints every
  // label.
  EXPECT_EQ(
      info_export_text(rows, InfoExport::AllRows),
      gbk("1-域名-a.com-注册商-Reg-域名服务器-ns1-DNS服务器-dns1-更新时间-u-创建时间-c-过期时间-e\r\n"
          "2-域名-free.cn-注册商-该域名未被注册-域名服务器--DNS服务器--更新时间--创建时间--过期时间-\r\n"
          "3-域名-my-site.com-注册商-1.2.3.4-域名服务器--DNS服务器--更新时间--创建时间--过期时间-\r\n"
          "4-域名-half.com-注册商-Reg-域名服务器--DNS服务器-dns-更新时间--创建时间--过期时间-\r\n"
          "5-域名--注册商--域名服务器--DNS服务器--更新时间--创建时间--过期时间-\r\n"));
  // Rows without name and DNS servers give their domain (up to a hyphen in it), others an
  // empty line.
  EXPECT_EQ(info_export_text(rows, InfoExport::ErrorDomains), "\r\nfree.cn\r\nmy\r\n\r\n\r\n");
  // This form keeps only the number, the domain and the DNS server of each row.
  EXPECT_EQ(
      info_export_text(rows, InfoExport::DomainDns),
      gbk("1-域名-a.com-DNS服务器-dns1\r\n2-域名-free.cn-DNS服务器-\r\n3-域名-my-site.com-DNS服务器-\r\n"
          "4-域名-half.com-DNS服务器-dns\r\n5-域名--DNS服务器-\r\n"));
  // Writes the domain and the second column joined by '-', without numbers or labels, so an empty
  // row gives a lone "-".
  EXPECT_EQ(domain_ip_export_text(rows),
            gbk("a.com-Reg\r\nfree.cn-该域名未被注册\r\nmy-site.com-1.2.3.4\r\nhalf.com-Reg\r\n-\r\n"));
  // No rows give no text, not even a line ending.
  EXPECT_EQ(info_export_text({}, InfoExport::AllRows), "");
}

}  // namespace
