// Recording beside the tools: each network tool's plain run against the fakes, wrapped in its
// recording sink. The tool's own sink gets exactly the calls it gets without recording, and the
// store gets every finished item once, with its outcome and values (a failure without values),
// in a run that says how it ended.
#include <gtest/gtest.h>

#include <map>

#include "core/jobs/job.h"
#include "core/store/store_service.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "fakes/aizhan_rank.h"
#include "fakes/baidu_push.h"
#include "fakes/baidu_search.h"
#include "fakes/chinaz.h"
#include "fakes/fake_server.h"
#include "fakes/ip138.h"
#include "fakes/rate_limiter.h"
#include "fakes/sites.h"
#include "monitor/recording.h"
#include "support/fresh_services.h"

namespace tessaly::monitor {
namespace {

using store::ItemResult;
using store::Outcome;
using store::Tool;
using Calls = std::vector<std::string>;

// Writes a number in decimal, so every logged call is one plain string that compares field by
// field.
std::string n(long long v) { return std::to_string(v); }
// Logs an outcome as its underlying integer, so two logs match exactly when the outcomes do,
// without needing a name for each enum value.
std::string o(ItemOutcome outcome) { return n(static_cast<int>(outcome)); }
std::string o(RequestOutcome outcome) { return n(static_cast<int>(outcome)); }

// Sinks that write down every call they get.
struct InclusionCalls : InclusionSink {
  // Every call in the order it came, one string each. run_both compares the bare and wrapped
  // vectors element by element, so both order and count matter.
  Calls calls;
  void row_started(int p, const Text& d) override { calls.push_back("row " + n(p) + " " + d); }
  void count_found(int p, int c, const Text& t, ItemOutcome r) override {
    calls.push_back("count " + n(p) + " " + n(c) + " " + t + " " + o(r));
  }
  void request_problem(int p, int c, RequestOutcome r, const std::string& why) override {
    calls.push_back("problem " + n(p) + " " + n(c) + " " + o(r) + " " + why);
  }
};
struct AccessCalls : AccessSink {
  Calls calls;
  void result_line(const Text& line) override { calls.push_back("line " + line); }
  void site_checked(int p, const Text& s, const Text& t, ItemOutcome r) override {
    calls.push_back("site " + n(p) + " " + s + " " + t + " " + o(r));
  }
  void request_problem(int p, RequestOutcome r, const std::string& why) override {
    calls.push_back("problem " + n(p) + " " + o(r) + " " + why);
  }
};
struct WhoisCalls : WhoisSink {
  Calls calls;
  void status(const Text& line) override { calls.push_back("status " + line); }
  void write_row(int i, const DomainInfoRow& row, ItemOutcome r) override {
    // Joins the row's fields with '|' so that every field of the row is compared.
    calls.push_back("row " + n(i) + " " + join_text(TextList(row.begin(), row.end()), "|") + " " + o(r));
  }
  void request_problem(int p, RequestOutcome r, const std::string& why) override {
    calls.push_back("problem " + n(p) + " " + o(r) + " " + why);
  }
};
struct IpLookupCalls : IpLookupSink {
  Calls calls;
  // Returns a handle that differs from the position, e.g. 103 for position 3. result() logs the
  // row it is given, so a recording that passed on the position instead of the sink's handle would
  // show up as a mismatch.
  int row_added(int p, const Text& d) override {
    calls.push_back("row " + n(p) + " " + d);
    return 100 + p;  // a handle of the sink's own
  }
  void result(int row, const IpLookupResult& f, ItemOutcome r) override {
    calls.push_back("result " + n(row) + " " + f.ip + " " + f.region + " " + o(r));
  }
  void request_problem(int p, RequestOutcome r, const std::string& why) override {
    calls.push_back("problem " + n(p) + " " + o(r) + " " + why);
  }
};
struct IpQueryCalls : IpQuerySink {
  Calls calls;
  void add_row(const Text& d, const Text& ip, ItemOutcome r) override {
    calls.push_back(d + " " + ip + " " + o(r));
  }
  void request_problem(int p, RequestOutcome r, const std::string& why) override {
    calls.push_back("problem " + n(p) + " " + o(r) + " " + why);
  }
};
struct RankCalls : DomainMiningSink {
  Calls calls;
  void rows_found(const std::vector<std::pair<long long, RankRow>>& rows) override {
    // Logs each row's keyword and url only; the id paired with each row is not compared.
    for (const auto& [id, row] : rows) calls.push_back("rank row " + row.keyword + " " + row.url);
  }
  void domain_started(int p, const Text& d) override { calls.push_back("domain " + n(p) + " " + d); }
  void request_problem(int p, RequestOutcome r, const std::string& why) override {
    calls.push_back("problem " + n(p) + " " + o(r) + " " + why);
  }
  void domain_done(int p, ItemOutcome r) override { calls.push_back("done " + n(p) + " " + o(r)); }
};

struct PushCalls : PushSink {
  Calls calls;
  // One line per finished URL with its position, status key, outcome and reason, so the wrapped
  // run must pass every one of these through unchanged.
  void url_done(const PushedUrl& u) override {
    calls.push_back(n(u.position) + " " + u.url + " " + push_status_key(u.status) + " " + o(u.outcome) + " " +
                    u.why);
  }
  // (not the quota left: the service keeps it from run to run)
  void batch_done(const PushTotals& t) override { calls.push_back("batch " + n(t.pushed)); }
};

// Gives each test a store file in a temporary folder and one fake server that answers for every
// endpoint the tools call.
class MonitorRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every named endpoint goes to the same fake server. The individual fakes below register their
    // answers on it, so one server answers all the tools.
    fakes::point_endpoints({{"BAIDU_WEB_SEARCH", &server},
                            {"CHINAZ_WHOIS", &server},
                            {"CHINAZ_IP", &server},
                            {"IP138_LOOKUP", &server},
                            {"AIZHAN_BAIDURANK", &server},
                            {"AIZHAN_KEYWORDS", &server},
                            {"BAIDU_PUSH_API", &server}});
    // A refusal by host prefix, so a test gets a failed item just by naming a domain that starts
    // with down.
    limiter.refuse("down.", -1, 503, "");  // every request about down.* fails
  }

  // Runs `body` twice: bare with `bare`, then wrapped with a recording sink around `wrapped`, in a
  // run of `tool`; the calls both got must be the same.
  template <class CallSink, class Recording, class Body>
  void run_both(Tool tool, Body body, store::RunEnd end = store::RunEnd::Done) {
    // The tool runs twice against the same fakes, so the second pass must get the same answers as
    // the first for the call lists to match.
    CallSink bare, wrapped;
    body(bare);
    // A run is opened only for the wrapped pass. The bare pass leaves nothing in the store, which
    // is why each item appears once per wrapped run.
    store::RunRecording run(&service, tool);
    Recording recording(wrapped, run);
    body(recording);
    // finish() closes the run with the given end. The ASSERT stops the helper here if the store
    // rejects it, before the calls are compared.
    ASSERT_TRUE(run.finish(end).ok());
    EXPECT_EQ(wrapped.calls, bare.calls);
  }

  // What the store holds of a tool, by item (each item's results oldest first).
  std::map<Text, std::vector<ItemResult>> stored(Tool tool) {
    // Reads up to 50 recent item histories of the tool, with any outcome, through a store opened
    // by the service.
    auto store = service.store();
    EXPECT_TRUE(store.ok()) << store.error;
    auto recent = store.value->recent(tool, 50, store::OutcomeFilter::Any);
    EXPECT_TRUE(recent.ok()) << recent.error;
    std::map<Text, std::vector<ItemResult>> out;
    // Keyed by item text. If two histories come back for one item, the later one replaces the
    // earlier in this map.
    for (auto& h : recent.value) out[h.item] = h.results;
    return out;
  }

  // Members are built in declaration order: the folder exists before the store service that uses
  // it, and the server exists before every fake that registers on it.
  test::FreshServices<> services;
  test::TempFolder folder;
  store::StoreService service{folder.file("results.db")};
  fakes::FakeServer server;
  fakes::FakeRateLimiter limiter{server};
  fakes::FakeBaiduSearch baidu{server};
  fakes::FakeChinaz chinaz{server};
  fakes::FakeIp138 ip138{server};
  fakes::FakeAizhanRank rank{server, server.base_url() + "/"};
  fakes::FakeBaiduPush push{server};
};

TEST_F(MonitorRecording, InclusionCountsAsNumbersAndTheRowsOutcome) {
  Job job;
  // The first count has a prefix and a thousands comma, yet the store must hold it as the number
  // 1234.
  baidu.set_site("a.com", {"约1,234", "5", "12", "890"});
  baidu.set_site("half.com", {"77", "", "", ""});  // some pages without a count: 0
  // Five lines: two with counts, one the fake has no site for, one matching the limiter's down.
  // prefix, and one empty line, which gives four stored items. Zero waits keep the test fast.
  InclusionOptions options{
      .domains = {"a.com", "half.com", "none.cn", "down.cn", ""}, .query_wait_ms = 0, .domain_wait_ms = 0};
  run_both<InclusionCalls, InclusionRecording>(
      Tool::Inclusion, [&](InclusionSink& sink) { run_inclusion_query(job, options, sink); });

  auto items = stored(Tool::Inclusion);
  ASSERT_EQ(items.size(), 4u);  // the empty line is not an item
  const ItemResult& a = items["a.com"].at(0);
  EXPECT_EQ(a.outcome, Outcome::Result);
  EXPECT_EQ(std::tuple(a.total, a.day, a.week, a.links), std::tuple(1234, 5, 12, 890));
  const ItemResult& half = items["half.com"].at(0);
  EXPECT_EQ(half.outcome, Outcome::Result);
  EXPECT_EQ(std::tuple(half.total, half.day, half.week, half.links), std::tuple(77, 0, 0, 0));
  const ItemResult& none = items["none.cn"].at(0);
  EXPECT_EQ(none.outcome, Outcome::Empty);
  EXPECT_EQ(none.total, 0);
  const ItemResult& down = items["down.cn"].at(0);
  EXPECT_EQ(down.outcome, Outcome::Failed);
  EXPECT_EQ(down.detail, "HTTP 503");
  EXPECT_FALSE(down.total);  // a failure keeps no values

  // The two passes make exactly one run, because the bare pass opens none. Its count of 4 matches
  // the four stored items, and it records the machine it ran on.
  auto runs = service.store().value->runs();
  ASSERT_EQ(runs.value.size(), 1u);
  EXPECT_EQ(runs.value[0].tool, Tool::Inclusion);
  EXPECT_EQ(runs.value[0].end, store::RunEnd::Done);
  EXPECT_EQ(runs.value[0].results, 4);
  EXPECT_EQ(runs.value[0].machine, store::machine_name());
}

TEST_F(MonitorRecording, AccessWhoisIpAndRankItemsWithTheirValues) {
  Job job;
  // A second fake server for the sites, so page fetches stay apart from the endpoint server used
  // by the other tools.
  fakes::FakeServer site_server;
  fakes::FakeSites sites(site_server);
  // A home page's address is recorded as its host, any other address as typed.
  const std::string home = site_server.base_url() + "/";
  const std::string host = home.substr(7, home.size() - 8);
  const std::string page = site_server.base_url() + "/utf8";
  const std::string dead_host = "127.0.0.1:" + std::to_string(fakes::unused_port());
  const TextList access_list = {home, page, "http://" + dead_host};
  run_both<AccessCalls, AccessRecording>(Tool::Access,
                                         [&](AccessSink& sink) { run_access_test(job, access_list, sink); });
  auto access = stored(Tool::Access);
  ASSERT_EQ(access.size(), 3u);
  EXPECT_EQ(access[host].at(0).outcome, Outcome::Result);
  EXPECT_EQ(access[host].at(0).reachable, true);
  // Both titles are expected in GBK, including the one from the UTF-8 page, so the store holds
  // titles in a single encoding.
  EXPECT_EQ(access[host].at(0).title, gbk("首页"));
  EXPECT_EQ(access[page].at(0).title, gbk("中文标题 UTF-8"));
  EXPECT_EQ(access[dead_host].at(0).outcome, Outcome::Failed);
  EXPECT_FALSE(access[dead_host].at(0).detail.empty());
  EXPECT_FALSE(access[dead_host].at(0).reachable);

  chinaz.set_whois(
      "a.com",
      {.registrar = "注册商A", .updated = "2024-01-02", .created = "2001-02-03", .expires = "2030-04-05"});
  // No retries, so the down.cn lookup fails on its first refused request.
  WhoisOptions whois{.domains = {"a.com", "free.cn", "down.cn"}, .retries = 0};
  run_both<WhoisCalls, WhoisRecording>(Tool::Whois,
                                       [&](WhoisSink& sink) { run_whois_query(job, whois, sink); });
  auto registered = stored(Tool::Whois);
  const ItemResult& a = registered["a.com"].at(0);
  EXPECT_EQ(std::tuple(a.registrar, a.updated, a.created, a.expires),
            std::tuple(gbk("注册商A"), Text("2024-01-02"), Text("2001-02-03"), Text("2030-04-05")));
  EXPECT_EQ(registered["free.cn"].at(0).outcome, Outcome::Empty);
  EXPECT_EQ(registered["free.cn"].at(0).registrar, "");  // the "not registered" text is no value
  EXPECT_EQ(registered["down.cn"].at(0).outcome, Outcome::Failed);

  ip138.set_domain("a.com", "1.2.3.4", "广东 电信");
  const TextList ip_list = {"a.com", "nowhere.cn", "down.cn"};
  // The lookup and the query both record under Tool::Ip, each in its own run, so the map below
  // holds items from both passes.
  run_both<IpLookupCalls, IpLookupRecording>(Tool::Ip,
                                             [&](IpLookupSink& sink) { run_ip_lookup(job, ip_list, sink); });
  chinaz.set_ip("b.com", "5.6.7.8");
  const TextList query_list = {"b.com"};
  run_both<IpQueryCalls, IpQueryRecording>(Tool::Ip,
                                           [&](IpQuerySink& sink) { run_ip_query(job, query_list, sink); });
  auto ips = stored(Tool::Ip);
  EXPECT_EQ(ips["a.com"].at(0).ip, "1.2.3.4");
  EXPECT_EQ(ips["nowhere.cn"].at(0).outcome, Outcome::Empty);
  EXPECT_EQ(ips["down.cn"].at(0).outcome, Outcome::Failed);
  EXPECT_EQ(ips["b.com"].at(0).ip, "5.6.7.8");

  // One page of two rows, and the miner asks for one page with no delay. The stored keywords are
  // the two rows' keywords joined by CRLF.
  rank.set_site("a.com", {.pages = 1, .rows = 2});
  DomainMiningOptions mining{
      .domains = {"a.com", "unknown.org"}, .page_count = [] { return 1; }, .delay_ms = [] { return 0; }};
  run_both<RankCalls, RankRecording>(
      Tool::Rank, [&](DomainMiningSink& sink) { mine_domain_keywords(job, mining, sink); });
  auto ranks = stored(Tool::Rank);
  EXPECT_EQ(ranks["a.com"].at(0).rank_rows, 2);
  EXPECT_EQ(ranks["a.com"].at(0).keywords, gbk(fakes::FakeAizhanRank::keyword("a.com", 1, 1) + "\r\n" +
                                               fakes::FakeAizhanRank::keyword("a.com", 1, 2)));
  // A domain the fake knows nothing of is Empty with zero rows, not a failure.
  EXPECT_EQ(ranks["unknown.org"].at(0).outcome, Outcome::Empty);
  EXPECT_EQ(ranks["unknown.org"].at(0).rank_rows, 0);
}

TEST_F(MonitorRecording, PushedUrlsWithWhatTheServiceSaidAndNeverTheToken) {
  const std::string token = "secret-token-42";
  push.add_site("www.example.com", token, 100);
  PushOptions options{.site = push_site("www.example.com"),
                      .token = push_token(token),
                      .list = clean_push_urls({"http://www.example.com/a.html", "http://other.com/b.html"}),
                      .batch_size = kPushBatchLimit};
  Job job;
  run_both<PushCalls, PushRecording>(Tool::Push, [&](PushSink& sink) { run_url_push(job, options, sink); });
  // Only the next request is refused, so the second run's single URL fails while the first run's
  // results stay as they were.
  push.refuse_next(-1, 503, "busy");
  options.list = clean_push_urls({"http://www.example.com/c.html"});
  run_both<PushCalls, PushRecording>(Tool::Push, [&](PushSink& sink) { run_url_push(job, options, sink); });

  auto urls = stored(Tool::Push);
  // Three URLs from two runs, each stored once.
  ASSERT_EQ(urls.size(), 3u);
  EXPECT_EQ(urls["http://www.example.com/a.html"].at(0).status, "pushed");
  EXPECT_EQ(urls["http://other.com/b.html"].at(0).outcome, Outcome::Result);
  EXPECT_EQ(urls["http://other.com/b.html"].at(0).status, "not same site");
  const ItemResult& failed = urls["http://www.example.com/c.html"].at(0);
  EXPECT_EQ(failed.outcome, Outcome::Failed);
  EXPECT_EQ(failed.status, "");
  EXPECT_FALSE(failed.detail.empty());
  // Every stored result of both runs, detail and status together, is searched for the token text.
  for (const auto& [url, results] : urls)
    for (const ItemResult& r : results)
      EXPECT_EQ((r.detail + r.status).find(token), std::string::npos) << url;
}

TEST_F(MonitorRecording, BannedChecksRefusalsAndAStoppedRun) {
  // The fake marks this keyword as censored. The other GBK keyword has no entry, so it is not
  // censored.
  baidu.set_keyword("禁词", {.censored = true});
  // A job that paces and keeps being refused: rate limited, with no values.
  limiter.refuse("refused", -1, 429, "0");
  // A plain sink that only lists the keywords it is told of. The recording is built by hand here
  // rather than through run_both, so the run can end as Stopped.
  struct Shown : BannedCheckSink {
    TextList keywords;
    void keyword_checked(int, const Text& keyword, const BannedCheck&) override {
      keywords.push_back(keyword);
    }
  } shown;
  store::RunRecording run(&service, Tool::Banned);
  BannedRecording recording(shown, run);
  Job job;
  // One retry with a 1 ms back-off, so the keyword the limiter keeps refusing gives up quickly.
  job.set_pacing({.retries = 1, .backoff_ms = 1});
  const TextList keywords = {gbk("禁词"), gbk("普通词"), "refused"};
  run_job(job, [&] { run_banned_check(job, {keywords, [] { return 1; }}, recording); });
  EXPECT_EQ(shown.keywords, keywords);  // every check is shown as well
  ASSERT_TRUE(run.finish(store::RunEnd::Stopped).ok());

  auto banned = stored(Tool::Banned);
  EXPECT_EQ(banned[gbk("禁词")].at(0).censored, true);
  EXPECT_EQ(banned[gbk("普通词")].at(0).censored, false);
  // The limiter's 429 answers make this item RateLimited. censored stays false because no value
  // was obtained.
  EXPECT_EQ(banned["refused"].at(0).outcome, Outcome::RateLimited);
  EXPECT_FALSE(banned["refused"].at(0).censored);
  EXPECT_EQ(service.store().value->runs().value.at(0).end, store::RunEnd::Stopped);
}

TEST_F(MonitorRecording, AStoreThatCannotBeOpenedLeavesTheToolAloneAndSaysWhy) {
  Job job;
  baidu.set_site("a.com", {"1", "1", "1", "1"});
  store::StoreService broken(folder.path());  // a folder is no database file
  InclusionCalls bare, wrapped;
  InclusionOptions options{.domains = {"a.com", "b.com"}, .query_wait_ms = 0, .domain_wait_ms = 0};
  run_inclusion_query(job, options, bare);
  store::RunRecording run(&broken, Tool::Inclusion);
  // The wrapped pass must still give the tool's sink every call, so a store that cannot be opened
  // changes nothing the sink sees.
  InclusionRecording recording(wrapped, run);
  run_inclusion_query(job, options, recording);
  EXPECT_EQ(wrapped.calls, bare.calls);
  // The error comes only from finish(), and it counts what was lost: two domains gave two results.
  const store::StoreStatus status = run.finish(store::RunEnd::Done);
  EXPECT_NE(status.error.find("the run and its 2 results were not recorded"), std::string::npos)
      << status.error;

  // Recording turned off records nothing and reports nothing.
  store::StoreService off(folder.file("off.db"), false);
  // The false flag given to this service turns recording off. record() and finish() then report
  // success, and no database file is created.
  store::RunRecording quiet(&off, Tool::Inclusion);
  ItemResult item;
  item.item = "a.com";
  quiet.record(item);
  EXPECT_TRUE(quiet.finish(store::RunEnd::Done).ok());
  EXPECT_FALSE(file_exists(folder.file("off.db")));
}

}  // namespace
}  // namespace tessaly::monitor
