// The banned-word filter's plain part: the search URL, the notice test, one check against the
// fake Baidu search (normal, censored, failed), a pooled run of checks, and the filter with its
// label.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <vector>

#include "core/http/endpoints.h"
#include "core/jobs/job.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "fakes/faults.h"
#include "research/banned_filter.h"
#include "support/fresh_services.h"

using namespace tessaly;

namespace {

// The override sends every search to the test host. The GBK keyword is re-encoded as UTF-8 and its
// bytes are percent-encoded into the wd parameter.
TEST(ResearchBannedFilter, SearchUrlEncodesTheKeywordAsUtf8) {
  test::FreshServices<> services;
  services.network().set_endpoint_overrides("BAIDU_WEB_SEARCH = http://search.test:81");
  EXPECT_EQ(banned_search_url(gbk("传奇私服")),
            "http://search.test:81/s?wd=%E4%BC%A0%E5%A5%87%E7%A7%81%E6%9C%8D");
  // Letters, digits, '-' and '.' stay literal here, while the space becomes %20 and the underscore
  // %5F.
  EXPECT_EQ(banned_search_url("a-b.c d_e"), "http://search.test:81/s?wd=a-b.c%20d%5Fe");
  // An empty keyword still yields the wd parameter, with nothing after the equals sign.
  EXPECT_EQ(banned_search_url(""), "http://search.test:81/s?wd=");
}

// The status is a text, not a flag: either the notice with its full stop or the normal status.
// Detection needs the notice up to, but not including, that full stop, with its full-width comma.
TEST(ResearchBannedFilter, ThePageIsCensoredWhenItCarriesTheNoticeWithoutItsFullStop) {
  struct Case {
    const char* page;
    bool censored;
  };
  const Case cases[] = {
      {"<div>根据相关法律法规和政策，部分搜索结果未予显示。</div>", true},
      {"根据相关法律法规和政策，部分搜索结果未予显示", true},  // the full stop is not looked for
      {"根据相关法律法规和政策，部分搜索结果", false},
      {"根据相关法律法规和政策,部分搜索结果未予显示", false},  // an ASCII comma is another text
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(banned_page_status(gbk(c.page)),
              c.censored ? gbk("根据相关法律法规和政策，部分搜索结果未予显示。") : gbk("正常关键词"))
        << c.page;
}

// One fake server answers all three keywords: a plain results page, a page carrying the notice,
// and an error reply.
TEST(ResearchBannedFilter, CheckTellsNormalCensoredAndFailedApart) {
  test::FreshServices<> services;
  Job job;
  fakes::FakeServer server;
  fakes::FakeBaiduSearch baidu(server);
  baidu.set_keyword("传奇私服", {.censored = true});
  baidu.set_keyword("坏词", {.fails = true});
  fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
  EXPECT_EQ(check_keyword_banned(job, gbk("Corvane站群")).status, gbk("正常关键词"));
  EXPECT_EQ(check_keyword_banned(job, gbk("传奇私服")).status,
            gbk("根据相关法律法规和政策，部分搜索结果未予显示。"));
  EXPECT_EQ(check_keyword_banned(job, gbk("坏词")).status,
            gbk("查询失败"));  // an error reply is no results page

  // Each check sends exactly one request, in call order, so index 1 belongs to the censored
  // keyword. It is a plain GET and carries no cookies.
  auto requests = server.requests("/s");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/s?wd=%E4%BC%A0%E5%A5%87%E7%A7%81%E6%9C%8D");
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_FALSE(requests[1].has_header("Cookie"));

  // Nothing listening: the request fails and the keyword could not be checked.
  server.stop();
  // A connection failure gives the same failed status as an error reply, not the normal one.
  EXPECT_EQ(check_keyword_banned(job, "a").status, gbk("查询失败"));
  // Nor is a reply of stray bytes a results page without the notice.
  fakes::FakeServer garbage;
  // A reply of stray bytes is also counted as failed, rather than read as a page lacking the
  // notice.
  fakes::answer_with_fault(garbage, fakes::Fault::BadBytes);
  fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &garbage}});
  EXPECT_EQ(check_keyword_banned(job, "a").status, gbk("查询失败"));
}

// Writes down what a run of checks reports.
struct CheckedRows : BannedCheckSink {
  // Callbacks arrive from the worker threads, so each one takes this lock before touching the
  // maps.
  std::mutex mutex;
  std::map<int, int> started;     // row -> worker
  std::map<int, Text> checked;    // row -> status
  std::vector<int> out_of_order;  // rows checked without having been started by their worker
  // Records which worker took the row. A later keyword_checked for a row missing here is flagged
  // as out of order.
  void check_started(int row, int worker) override {
    std::lock_guard lock(mutex);
    started[row] = worker;
  }
  void keyword_checked(int row, const Text& keyword, const BannedCheck& check) override {
    std::lock_guard lock(mutex);
    if (!started.count(row)) out_of_order.push_back(row);
    // The stored keyword=status pair lets one map comparison check both the row order and each
    // outcome.
    checked[row] = keyword + "=" + check.status;
  }
};

// Six rows with "a" at rows 0 and 5: duplicates are not merged, so six requests are expected. The
// lambda gives the worker count, 2, and the fake's peak concurrent searches must stay within it.
TEST(ResearchBannedFilter, ARunChecksEveryKeywordOnceOnItsWorkersAndCountsTheOutcomes) {
  test::FreshServices<> services;
  fakes::FakeServer server;
  fakes::FakeBaiduSearch baidu(server);
  baidu.set_keyword("禁", {.censored = true, .delay_ms = 20});
  baidu.set_keyword("坏", {.fails = true});
  for (const char* k : {"a", "b", "c"}) baidu.set_keyword(k, {.delay_ms = 20});
  fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
  Job job;
  CheckedRows rows;
  const TextList keywords = {"a", gbk("禁"), "b", gbk("坏"), "c", "a"};
  BannedRunResult result;
  run_job(job, [&] { result = run_banned_check(job, {keywords, [] { return 2; }}, rows); });
  const Text normal = gbk("正常关键词");
  EXPECT_EQ(rows.checked, (std::map<int, Text>{{0, "a=" + normal},
                                               {1, gbk("禁=根据相关法律法规和政策，部分搜索结果未予显示。")},
                                               {2, "b=" + normal},
                                               {3, gbk("坏=查询失败")},
                                               {4, "c=" + normal},
                                               {5, "a=" + normal}}));
  EXPECT_TRUE(rows.out_of_order.empty());
  EXPECT_EQ(server.requests("/s").size(), keywords.size());
  EXPECT_LE(baidu.peak_keyword_searches(), 2);
  EXPECT_TRUE(result.complete);
  // Normal and censored both count as results (4 normal + 1 censored = 5); only the error reply
  // counts as failed.
  EXPECT_EQ(result.counts.result, 5);
  EXPECT_EQ(result.counts.failed, 1);
}

// Every search is held open by the fake, so both workers stay busy until release.
TEST(ResearchBannedFilter, AWoundDownRunFinishesTheChecksStartedAndStartsNoMore) {
  test::FreshServices<> services;
  fakes::FakeServer server;
  fakes::FakeBaiduSearch baidu(server);
  for (const char* k : {"a", "b", "c", "d", "e"}) baidu.set_keyword(k, {.held = true});
  fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
  Job job;
  CheckedRows rows;
  BannedRunResult result;
  auto run = std::async(std::launch::async, [&] {
    return run_job(job, [&] {
      result = run_banned_check(job, {{"a", "b", "c", "d", "e"}, [] { return 2; }}, rows);
    });
  });
  // Two held searches mean both workers have started a check. Winding down only now ensures
  // exactly two checks are in flight.
  ASSERT_TRUE(test::eventually([&] { return baidu.held_keyword_searches() == 2; }));
  // Winding down comes before release, so when the workers come free no third keyword is started.
  job.request_wind_down();
  baidu.release_keywords();
  EXPECT_EQ(run.get().end, JobEnd::Stopped);
  EXPECT_EQ(rows.checked.size(), 2u);  // the two started checks wrote their rows
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.counts.result, 2);
}

// Statuses may be shorter than the keyword list (a run in progress), and a missing or empty status
// counts as unchecked. The rows count is always the keyword count, 5.
TEST(ResearchBannedFilter, FilterKeepsTheNormalRowsAndCountsTheFailedOnes) {
  const Text normal = gbk("正常关键词"), censored = gbk("根据相关法律法规和政策，部分搜索结果未予显示。"),
             failed = gbk("查询失败");
  struct Case {
    const char* name;
    TextList statuses;
    Text keywords;
    int normal, failed;
    const char* label;
  };
  // Row 3 is an empty keyword. When it is normal it still contributes an empty line, as in
  // "a\r\nc\r\n\r\n".
  const TextList keywords = {"a", gbk("天天娱乐城"), "c", "", "e"};
  const Case cases[] = {
      {"complete run",
       {normal, censored, normal, normal, censored},
       "a\r\nc\r\n\r\n",
       3,
       0,
       "一共有5关键词，替换完毕还有3个词"},
      {"during a run", {normal, {}, {}, {}, {}}, "a\r\n", 1, 0, "一共有5关键词，替换完毕还有1个词"},
      {"a failed search",
       {normal, failed, censored, failed, normal},
       "a\r\ne\r\n",
       2,
       2,
       "一共有5关键词，替换完毕还有2个词，查询失败2个"},
      {"nothing checked", {}, "", 0, 0, "一共有5关键词，替换完毕还有0个词"},
  };
  for (const Case& c : cases) {
    BannedFilterResult r = filter_normal_keywords(keywords, c.statuses);
    EXPECT_EQ(r.keywords, c.keywords) << c.name;
    EXPECT_EQ(r.rows, 5) << c.name;
    EXPECT_EQ(r.normal, c.normal) << c.name;
    EXPECT_EQ(r.failed, c.failed) << c.name;
    // The label adds the failed count only when some searches failed, as the third case shows.
    EXPECT_EQ(banned_filter_label(r), gbk(c.label)) << c.name;
  }
  EXPECT_EQ(banned_filter_label(filter_normal_keywords({}, {})), gbk("一共有0关键词，替换完毕还有0个词"));
}

}  // namespace
