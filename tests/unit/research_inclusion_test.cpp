// The inclusion query's plain part: URLs, count capture, the worker loop and the export text.
#include <gtest/gtest.h>

#include "core/http/endpoints.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "research/inclusion.h"
#include "support/fresh_services.h"

using namespace tessaly;

namespace {

// Site queries percent-encode "site:" and the domain, keeping letters, digits, "-" and "." but
// escaping "_". Day and Week add pn=0 with lm=1 or lm=7 respectively. The GBK domain is converted
// before escaping, so its escapes are not its GBK bytes. Links sends the domain raw between
// quotes.
TEST(ResearchInclusion, QueryUrlsEncodeSiteSearchesAndSendTheQuotedDomainRaw) {
  test::FreshServices<> services;
  services.network().set_endpoint_overrides("BAIDU_WEB_SEARCH = http://search.test:81");
  const std::string domain = gbk("中文站.com");  // GBK D6 D0 CE C4 D5 BE
  EXPECT_EQ(inclusion_query_url(domain, InclusionQuery::Total),
            "http://search.test:81/s?wd=site%3A%E4%B8%AD%E6%96%87%E7%AB%99.com");
  EXPECT_EQ(inclusion_query_url("www.a-b.cn", InclusionQuery::Day),
            "http://search.test:81/s?wd=site%3Awww.a-b.cn&pn=0&lm=1");
  EXPECT_EQ(inclusion_query_url("a_b.cn", InclusionQuery::Week),
            "http://search.test:81/s?wd=site%3Aa%5Fb.cn&pn=0&lm=7");
  EXPECT_EQ(inclusion_query_url(domain, InclusionQuery::Links),
            "http://search.test:81/s?wd=\"" + domain + "\"");
}

// inclusion_count returns what the query's pattern captures. It returns an empty string when
// nothing matches or the capture is empty. Links uses its own pattern, which is why it captures
// more of site_page than Total does.
TEST(ResearchInclusion, CountIsTheCapturedTextOrNothing) {
  PatternMatcher m;
  const std::string site_page = gbk("<div>百度为您找到相关结果数约1,230个</div>");
  const std::string links_page = gbk("<div>百度为您找到相关结果约 98 个</div>");
  EXPECT_EQ(inclusion_count(m, site_page, InclusionQuery::Total), gbk("约1,230"));
  EXPECT_EQ(inclusion_count(m, site_page, InclusionQuery::Links),
            gbk("数约1,230"));  // the back-link pattern has no 数
  EXPECT_EQ(inclusion_count(m, links_page, InclusionQuery::Week), "");
  EXPECT_EQ(inclusion_count(m, links_page, InclusionQuery::Links), gbk("约 98 "));
  EXPECT_EQ(inclusion_count(m, "", InclusionQuery::Day), "");
  EXPECT_EQ(inclusion_count(m, gbk("找到相关结果数个"), InclusionQuery::Total), "");  // an empty capture
}

// Turns each callback into a string: "position domain" when a row starts, and
// "position:column=count" for a count. A count is marked " empty" for Empty and " ?" for any other
// outcome that is not Result.
struct RecordingSink : InclusionSink {
  std::vector<std::string> events;
  void row_started(int position, const Text& domain) override {
    events.push_back(std::to_string(position) + " " + domain);
  }
  void count_found(int position, int column, const Text& count, ItemOutcome outcome) override {
    events.push_back(std::to_string(position) + ":" + std::to_string(column) + "=" + count +
                     (outcome == ItemOutcome::Result  ? ""
                      : outcome == ItemOutcome::Empty ? " empty"
                                                      : " ?"));
  }
};

// Each domain is reported at its position, counting from 1, and gets four counts in columns 2 to
// 5. none.cn is not set on the fake, so it gets 0 marked empty in each column. Two domains times
// four queries make the 8 requests.
TEST(ResearchInclusion, RunQueriesEveryDomainInOrder) {
  test::FreshServices<> services;
  Job job;
  fakes::FakeServer server;
  fakes::FakeBaiduSearch baidu(server);
  baidu.set_site("a.com", {"1", "2", "3", "4"});
  fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &server}});
  RecordingSink sink;
  run_inclusion_query(job, {.domains = {"a.com", "none.cn"}, .query_wait_ms = 0, .domain_wait_ms = 0}, sink);
  std::vector<std::string> expected = {"1 a.com",     "1:2=1",      "1:3=2",       "1:4=3",
                                       "1:5=4",       "2 none.cn",  "2:2=0 empty", "2:3=0 empty",
                                       "2:4=0 empty", "2:5=0 empty"};
  EXPECT_EQ(sink.events, expected);
  EXPECT_EQ(server.request_count(), 8u);
}

// Each row becomes one CR LF line in GBK, numbered from 1, with the five fields joined by "---"
// after their labels. An empty domain keeps its label, and no rows give an empty string.
TEST(ResearchInclusion, ExportLinesAreNumberedFromOne) {
  EXPECT_EQ(inclusion_export_text({}), "");
  std::vector<InclusionRow> rows = {{"a.com", "1", "2", "3", "4"}, {"", "0", "0", "0", "0"}};
  EXPECT_EQ(inclusion_export_text(rows),
            gbk("1---域名：a.com---总收录：1---24小时收录：2---一周收录：3---百度反链：4\r\n"
                "2---域名：---总收录：0---24小时收录：0---一周收录：0---百度反链：0\r\n"));
}

}  // namespace
