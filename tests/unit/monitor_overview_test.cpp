// The monitoring's table as texts: what a domain's row shows from its newest results, the
// filters, and the exports' bytes where a field needs quoting; a stored result as a line.
#include <gtest/gtest.h>

#include <tuple>

#include "core/text/charset.h"
#include "monitor/overview.h"
#include "support/test_support.h"

namespace tessaly::monitor {
namespace {

using store::ItemResult;
using store::Outcome;

ItemResult result(Outcome outcome, std::int64_t at) {
  ItemResult r;
  r.outcome = outcome;
  r.at = at;
  return r;
}

DomainRow row_of(const std::string& domain) {
  DomainRow row;
  row.domain = domain;
  ItemResult before = result(Outcome::Result, 1000), now = result(Outcome::Result, 2000);
  before.total = 1200;
  now.total = 900;
  now.day = 0;
  row.inclusion = {domain, result(Outcome::Failed, 3000), now, before};  // the newest check failed
  ItemResult page = result(Outcome::Result, 2500);
  page.reachable = true;
  page.title = gbk("标题, 带\"引号\"");
  row.access = {domain, result(Outcome::RateLimited, 2600), page, std::nullopt};
  ItemResult whois = result(Outcome::Result, 100);
  whois.expires = gbk("2030年4月5日 12:00:00");
  row.whois = {domain, whois, whois, std::nullopt};
  return row;
}

TEST(MonitorOverview, ARowShowsTheNewestValuesAndTheExportsQuoteWhatNeedsIt) {
  const std::vector<Alert> alerts = {{"a.com", store::AlertKind::InclusionDrop, gbk("收录下降了"), 2000},
                                     {"a.com", store::AlertKind::InclusionDrop, gbk("再说一次"), 2000},
                                     {gbk("关键词"), store::AlertKind::NewlyCensored, gbk("新屏蔽"), 2000}};
  const std::vector<OverviewRow> rows = overview_rows({row_of("a.com"), row_of("b.com")}, alerts);
  ASSERT_EQ(rows.size(), 2u);
  const OverviewRow& a = rows[0];
  // The values of the newest check with values, though a later one failed; the change of the
  // total; a refused access check says so; a whois date in ISO form.
  EXPECT_EQ(
      std::vector<Text>({a.total, a.day, a.week, a.change, a.reachable, a.title, a.expires}),
      std::vector<Text>({"900", "0", "", "-300", gbk("频率受限"), gbk("标题, 带\"引号\""), "2030-04-05"}));
  EXPECT_EQ(a.checked, local_time_text(3000));
  EXPECT_EQ(a.alerts.size(), 2u);
  EXPECT_EQ(alert_titles(a), gbk("收录下降"));  // a rule is named once
  EXPECT_TRUE(rows[1].alerts.empty());          // the keyword's alert is no domain's

  const std::string csv = overview_csv({a});
  EXPECT_EQ(csv,
            "domain,total,day,week,links,change,reachable,title,ip,expires,alerts,checked\r\n"
            "a.com,900,0,,,-300,频率受限,\"标题, 带\"\"引号\"\"\",,2030-04-05,收录下降," +
                utf8(a.checked) + "\r\n");
  EXPECT_EQ(overview_text({a, rows[1]}).substr(0, gbk("1---域名：a.com---总收录：900---").size()),
            gbk("1---域名：a.com---总收录：900---"));
  EXPECT_NE(overview_text({a, rows[1]}).find(gbk("\r\n2---域名：b.com---")), std::string::npos);

  using Alerts = OverviewFilter::Alerts;
  struct Case {
    OverviewFilter filter;
    bool a, b;
  };
  const std::vector<Case> cases = {
      {{"", Alerts::All, {}}, true, true},
      {{"B.COM", Alerts::All, {}}, false, true},
      {{gbk("引号"), Alerts::All, {}}, true, true},  // in the title
      {{"", Alerts::Any, {}}, true, false},
      {{"", Alerts::Rule, store::AlertKind::InclusionDrop}, true, false},
      {{"", Alerts::Rule, store::AlertKind::Expiry}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row_passes(rows[0], c.filter), c.a) << c.filter.text;
    EXPECT_EQ(row_passes(rows[1], c.filter), c.b) << c.filter.text;
  }
  EXPECT_TRUE(alert_passes(alerts[2], {"", Alerts::Rule, store::AlertKind::NewlyCensored}));
  EXPECT_FALSE(alert_passes(alerts[2], {"", Alerts::Rule, store::AlertKind::InclusionDrop}));
}

TEST(MonitorOverview, AStoredResultAsALine) {
  ItemResult counts = result(Outcome::Result, 0);
  counts.tool = store::Tool::Inclusion;
  counts.total = 1234;
  counts.day = 5;
  ItemResult failed = result(Outcome::Failed, 0);
  failed.detail = "HTTP 503";
  ItemResult unregistered = result(Outcome::Empty, 0);
  unregistered.tool = store::Tool::Whois;
  ItemResult censored = result(Outcome::Result, 0);
  censored.tool = store::Tool::Banned;
  censored.censored = true;
  EXPECT_EQ(result_text(counts), gbk("总收录 1234，24小时 5"));
  EXPECT_EQ(result_text(failed), gbk("查询失败（HTTP 503）"));
  EXPECT_EQ(result_text(unregistered), gbk("未注册"));
  EXPECT_EQ(result_text(censored), gbk("屏蔽"));
  // A push's result as the push window says it; a word of a newer program as it was stored.
  for (auto [word, shown] : {std::pair{"pushed", "推送成功"},
                             {"not same site", "非本站链接"},
                             {"not valid", "链接不合法"},
                             {"queued", "queued"}}) {
    ItemResult push = result(Outcome::Result, 0);
    push.tool = store::Tool::Push;
    push.status = word;
    EXPECT_EQ(result_text(push), gbk(shown)) << word;
  }
}

// The timeline beside the charts: the first title and whois record, then each change; checks
// that read nothing (failed, unreachable, rate limited) change nothing.
TEST(MonitorOverview, ATimelineShowsTheFirstTitleAndRecordAndEachChange) {
  auto page = [](std::int64_t at, const char* title, Outcome outcome = Outcome::Result) {
    ItemResult r = result(outcome, at);
    r.reachable = *title != 0;
    r.title = gbk(title);
    return r;
  };
  auto record = [](std::int64_t at, const char* registrar, const char* expires) {
    ItemResult r = result(Outcome::Result, at);
    r.registrar = registrar;
    r.expires = expires;
    return r;
  };
  DomainHistory history;
  history.access = {page(10, "甲站"), page(20, "甲站"), page(30, "", Outcome::Failed),
                    page(40, ""),     page(50, "乙站"), page(60, "乙站", Outcome::RateLimited),
                    page(70, "甲站")};
  history.whois = {record(15, "Reg", "2030-01-01"), record(25, "Reg", "2030-01-01"),
                   result(Outcome::Failed, 35), record(45, "Reg", "2031-01-01")};
  using Kind = TimelineEvent::Kind;
  std::vector<std::tuple<std::int64_t, Kind, Text>> seen;
  for (const TimelineEvent& e : domain_timeline(history)) seen.emplace_back(e.at, e.kind, e.text);
  EXPECT_EQ(seen, (std::vector<std::tuple<std::int64_t, Kind, Text>>{
                      {10, Kind::Title, gbk("甲站")},
                      {15, Kind::Whois, gbk("注册商 Reg，到期 2030-01-01")},
                      {45, Kind::Whois, gbk("注册商 Reg，到期 2031-01-01")},
                      {50, Kind::Title, gbk("乙站")},
                      {70, Kind::Title, gbk("甲站")},
                  }));
  EXPECT_TRUE(domain_timeline({}).empty());
}

}  // namespace
}  // namespace tessaly::monitor
