// Domain keyword mining's plain part: rank-page URLs, the download as it goes on the wire, the
// page text, the row and pager patterns, and the worker loop in both depth modes.
#include <gtest/gtest.h>

#include "core/http/cookie_store.h"
#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/job.h"
#include "fakes/aizhan_rank.h"
#include "fakes/fake_server.h"
#include "fakes/sites.h"
#include "research/domain_mining.h"
#include "support/fresh_services.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::fakes;

namespace {

TEST(ResearchDomainMining, RankPageUrlsNumberEveryPageButTheUnnumberedFirst) {
  test::FreshServices<> services;
  // The override must be in place before rank_page_url runs, because the expected URLs carry this
  // host and port.
  services.network().set_endpoint_overrides("AIZHAN_BAIDURANK = http://rank.test:82");
  EXPECT_EQ(rank_page_url("a.com", 0), "http://rank.test:82/baidu/a.com/position/");
  EXPECT_EQ(rank_page_url("a.com", 1), "http://rank.test:82/baidu/a.com/1/position/");
  EXPECT_EQ(rank_page_url("www.a.com", 12), "http://rank.test:82/baidu/www.a.com/12/position/");
  EXPECT_EQ(rank_page_url(gbk("中文.com"), 2),
            "http://rank.test:82/baidu/" + gbk("中文.com") + "/2/position/");
}

// http_download sends an HTTP/1.0 GET with the cookies stored for the URL. It files any Set-Cookie
// from the answer into the same store, so a later download sends both cookies.
TEST(ResearchDomainMining, DownloadIsAPlainHttp10GetWithTheStoreCookies) {
  test::FreshServices<> services;
  FakeServer server;
  server.handle("GET", "/p", [](const RecordedRequest&, Reply& r) {
    r.body = std::string("a\0b", 3);
    r.set_cookie("seen=1; Path=/");
  });
  // Seeding the store before the first download is what puts the login cookie in the first
  // request's header block.
  ASSERT_TRUE(cookie_store_set(server.base_url(), "login=abc; Path=/"));
  HttpResponse response = http_download(server.base_url() + "/p", kRankPageAgent);
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(response.body, std::string("a\0b", 3));  // the bytes as they came
  auto requests = server.requests("/p");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_block, "GET /p HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                          "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"
                                          "\r\nCookie: login=abc\r\nAccept: */*\r\n");
  // The answer's cookie went into the store and travels with the next download.
  http_download(server.base_url() + "/p", kRankPageAgent);
  // The second request must carry both the seeded cookie and the one from the first answer. find
  // is used so their order in the header does not matter.
  std::string cookie = server.requests("/p").back().header("Cookie");
  EXPECT_NE(cookie.find("seen=1"), std::string::npos);
  EXPECT_NE(cookie.find("login=abc"), std::string::npos);
}

TEST(ResearchDomainMining, PageTextIsGbkWithZeroAndSubstituteBytesReplaced) {
  // Each case pairs a raw body with the expected text. A body written here as UTF-8 comes back in
  // GBK, a leading EF BB BF is dropped, and each 0x00 or 0x1A byte becomes the GBK text of 替换. The
  // literal is split after \x1A so that "c" is not read as a further hex digit.
  struct Case {
    std::string body, text;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"中文页面", gbk("中文页面")},
      {std::string("a\0b\x1A"
                   "c",
                   5),
       "a" + gbk("替换") + "b" + gbk("替换") + "c"},
      {std::string("\0\0", 2), gbk("替换替换")},
      {"\xEF\xBB\xBF"
       "bom",
       "bom"},
  };
  // Streaming c.body names the failing case in the message.
  for (const auto& c : cases) EXPECT_EQ(rank_page_text(c.body), c.text) << c.body;
}

std::string row(const std::string& url, const std::string& keyword) {
  return "<td class=\"blue t_l word\">\r\n<a rel=\"nofollow\" target=\"_blank\" href=\"" + url + "\">" +
         keyword + "</a></td>";
}
// Builds one volume link. read_rank_rows counts it only when its href begins with a match of the
// base it was given.
std::string volume(const std::string& base, const std::string& n) {
  return "<a target=\"_blank\" class=\"zhishu\" href=\"" + base + "k/x/\">" + n + "</a>";
}

// read_rank_rows collects keyword cells and volume links separately and pairs them by position:
// the i-th row takes the i-th volume, and rows past the last volume get an empty one. In the
// second case k1 gets 5, while k2 and k3 get nothing. The base is matched as a pattern, so its
// dots match any character, and a link on another host is not a volume.
TEST(ResearchDomainMining, RowsPairKeywordsAndVolumesByPosition) {
  const std::string base = "http://ci.test/";
  struct Case {
    const char* name;
    std::string page;
    std::vector<std::vector<std::string>> rows;  // keyword, url, volume
  } cases[] = {
      {"two rows, two volumes",
       row("http://a.com/1", gbk("词一")) + volume(base, "12") + row("http://a.com/2", gbk("词二")) +
           volume(base, "7"),
       {{gbk("词一"), "http://a.com/1", "12"}, {gbk("词二"), "http://a.com/2", "7"}}},
      {"more rows than volumes",
       row("u1", "k1") + volume(base, "5") + row("u2", "k2") + row("u3", "k3"),
       {{"k1", "u1", "5"}, {"k2", "u2", ""}, {"k3", "u3", ""}}},
      {"a row without its CR LF is no row",
       "<td class=\"blue t_l word\"><a rel=\"nofollow\" target=\"_blank\" href=\"u\">k</a>",
       {}},
      {"tags in any case",
       "<TD CLASS=\"blue t_l word\">\r\n<A REL=\"nofollow\" TARGET=\"_blank\" HREF=\"u\">K</A>",
       {{"K", "u", ""}}},
      {"volume links of another base do not count",
       row("u", "k") + volume("http://other.test/", "9"),
       {{"k", "u", ""}}},
      {"the base's dots match any character",
       row("u", "k") + volume("http://ci-test/", "3"),
       {{"k", "u", "3"}}},
  };
  for (const auto& c : cases) {
    auto found = read_rank_rows(c.page, base);
    // The ASSERT on the count keeps the loop below from indexing past either list.
    ASSERT_EQ(found.size(), c.rows.size()) << c.name;
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].keyword, c.rows[i][0]) << c.name;
      EXPECT_EQ(found[i].url, c.rows[i][1]) << c.name;
      EXPECT_EQ(found[i].volume, c.rows[i][2]) << c.name;
    }
  }
}

// rank_pager_links counts only the links inside the div of class "page". Links before it, as in
// the fifth case, do not count, and the link text does not matter. A block broken by CR LF counts
// as none.
TEST(ResearchDomainMining, PagerLinksAreCountedInTheFirstPagerBlockOnly) {
  struct Case {
    std::string page;
    int links;
  } cases[] = {
      {"", 0},
      {"<div class=\"page\"></div>", 0},
      {"<div class=\"page\"><a href=\"/baidu/a/2/position/\">2</a><a "
       "href=\"/baidu/a/3/position/\">3</a></div>",
       2},
      {"<div class=\"page\"><a href=\"x/position/\">" + gbk("下一页") + "</a></div>",
       1},  // whatever the link says
      {"<a href=\"/position/\">9</a><div class=\"page\"><a href=\"/2/position/\">2</a></div>", 1},
      {"<div class=\"page\">\r\n<a href=\"/2/position/\">2</a></div>", 0},  // the block stays on one line
  };
  for (const auto& c : cases) EXPECT_EQ(rank_pager_links(c.page), c.links) << c.page;
}

// Collects what mine_domain_keywords reports: every row with the id it was given, and each capped
// domain as its announced page count and the pages read. The first int of pages_capped is not
// kept.
struct Collect : DomainMiningSink {
  std::vector<std::pair<long long, RankRow>> rows;
  std::vector<std::pair<long long, int>> capped;  // announced, read
  void pages_capped(int, long long announced, int read) override { capped.emplace_back(announced, read); }
  void rows_found(const std::vector<std::pair<long long, RankRow>>& found) override {
    rows.insert(rows.end(), found.begin(), found.end());
  }
};

class DomainMiningRunTest : public ::testing::Test {
 protected:
  // Both rank endpoints point at one fake server. a.com has five pages of two rows, and b.cn has
  // one page of three rows but shows only one volume link.
  void SetUp() override {
    point_endpoints({{"AIZHAN_BAIDURANK", &server}, {"AIZHAN_KEYWORDS", &server}});
    rank.set_site("a.com", {.pages = 5, .rows = 2});
    rank.set_site("b.cn", {.pages = 1, .rows = 3, .volumes = 1});
  }
  // Lists the request targets in the order the server logged them; the tests compare this with the
  // expected page sequence.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.target);
    return out;
  }

  test::FreshServices<> services;
  FakeServer server;
  // rank is built from server, so it must stay declared after server.
  FakeAizhanRank rank{server, server.base_url() + "/"};
};

// Fixed-count mode asks page_count once per domain and fetches numbered pages 1 to n. a.com (3
// pages) and b.cn (1 page) therefore give four requests, with one delay each. That makes 3×2 + 1×3
// = 9 rows in order: rows 0–5 come from a.com's three pages and rows 6–8 from b.cn's page.
TEST_F(DomainMiningRunTest, FixedCountFetchesNumberedPagesAndReadsTheCountForEveryDomain) {
  Job job;
  Collect sink;
  // counts makes page_count answer 3 on its first call and 1 on every later call.
  int delays = 0, counts = 0;
  DomainMiningOptions o{.domains = {"a.com", "b.cn"},
                        .all_pages = false,
                        .page_count = [&] { return ++counts == 1 ? 3 : 1; },
                        .delay_ms = [&] { return ++delays, 0; }};
  // Row ids come from a counter shared across runs. The first row of this run gets one more than
  // the value read here, and each following row one more again.
  long long before = next_rank_row_id();
  mine_domain_keywords(job, o, sink);
  EXPECT_EQ(targets(), (std::vector<std::string>{"/baidu/a.com/1/position/", "/baidu/a.com/2/position/",
                                                 "/baidu/a.com/3/position/", "/baidu/b.cn/1/position/"}));
  EXPECT_EQ(counts, 2);
  EXPECT_EQ(delays, 4);  // once per page
  ASSERT_EQ(sink.rows.size(), 9u);
  for (size_t i = 0; i < sink.rows.size(); ++i)
    EXPECT_EQ(sink.rows[i].first, before + 1 + static_cast<long long>(i));
  EXPECT_EQ(sink.rows[0].second.keyword, gbk(FakeAizhanRank::keyword("a.com", 1, 1)));
  EXPECT_EQ(sink.rows[0].second.url, FakeAizhanRank::url("a.com", 1, 1));
  // Row 5 is a.com page 3, row 2. Row 6 is b.cn's first row and the only b.cn row with a volume.
  EXPECT_EQ(sink.rows[5].second.volume, FakeAizhanRank::volume(3, 2));
  EXPECT_EQ(sink.rows[6].second.volume, FakeAizhanRank::volume(1, 1));
  EXPECT_EQ(sink.rows[7].second.volume, "");  // b.cn shows one volume link for three rows
}

// All-pages mode fetches the unnumbered first page, counts its pager links, then fetches pages 2
// to links+1; a.com's five pages mean four links. b.cn has one page. unknown.org is not set on the
// fake, so it gives no rows but still costs its first request. Rows: 5×2 from a.com plus 3 from
// b.cn.
TEST_F(DomainMiningRunTest, AllPagesFetchesTheUnnumberedFirstPageAndOneMoreThanThePagerLinks) {
  Job job;
  Collect sink;
  DomainMiningOptions o{
      .domains = {"a.com", "b.cn", "unknown.org"}, .all_pages = true, .delay_ms = [] { return 0; }};
  mine_domain_keywords(job, o, sink);
  EXPECT_EQ(targets(), (std::vector<std::string>{"/baidu/a.com/position/", "/baidu/a.com/2/position/",
                                                 "/baidu/a.com/3/position/", "/baidu/a.com/4/position/",
                                                 "/baidu/a.com/5/position/", "/baidu/b.cn/position/",
                                                 "/baidu/unknown.org/position/"}));
  EXPECT_EQ(sink.rows.size(), 5u * 2 + 3);
}

// A pager may announce any number of pages (a hostile first page: 100,000 links); only the cap
// is read.
TEST_F(DomainMiningRunTest, AllPagesStopsAtThePageCap) {
  rank.set_site("many.com", {.pages = 100'000, .rows = 1});
  // Each cap limits the pages read per domain. Cap 4 gives 4 requests for many.com and 4 for
  // a.com, 4 + 8 rows, and both domains are reported capped. Cap 6 lets all five a.com pages
  // through: 6 + 5 requests, 6 + 10 rows, and only many.com is capped.
  for (int cap : {1, 4, 6}) {
    SCOPED_TRACE(cap);
    // The log is cleared each round so request_count counts this cap's run alone; the sites set on
    // rank stay in place.
    server.clear_log();
    Job job;
    Collect sink;
    DomainMiningOptions o{
        .domains = {"many.com", "a.com"}, .all_pages = true, .delay_ms = [] { return 0; }, .max_pages = cap};
    mine_domain_keywords(job, o, sink);
    EXPECT_EQ(server.request_count(), static_cast<size_t>(cap + std::min(cap, 5)));
    std::vector<std::pair<long long, int>> capped = {{100'000, cap}};
    if (cap < 5) capped.emplace_back(5, cap);  // a.com announces five
    EXPECT_EQ(sink.capped, capped);
    EXPECT_EQ(sink.rows.size(), static_cast<size_t>(cap + 2 * std::min(cap, 5)));
  }
}

// A page_count of 0 means no page is fetched at all. The rank endpoint is then pointed at a port
// with no server, so every download fails. mine_domain_keywords still returns, and neither run
// puts a row in the shared sink.
TEST_F(DomainMiningRunTest, ZeroPagesOrAFailedDownloadGiveNoRowsAndTheRunGoesOn) {
  Job job;
  Collect sink;
  DomainMiningOptions o{.domains = {"a.com"}, .page_count = [] { return 0; }};
  mine_domain_keywords(job, o, sink);
  EXPECT_EQ(server.request_count(), 0u);
  // AIZHAN_KEYWORDS stays on the fake server, so only the rank page downloads fail.
  services.network().set_endpoint_overrides(
      "AIZHAN_BAIDURANK = http://127.0.0.1:" + std::to_string(unused_port()) +
      "\nAIZHAN_KEYWORDS = " + server.base_url());
  o.all_pages = true;
  o.domains = {"a.com", "b.cn"};
  mine_domain_keywords(job, o, sink);
  EXPECT_TRUE(sink.rows.empty());
}

}  // namespace
