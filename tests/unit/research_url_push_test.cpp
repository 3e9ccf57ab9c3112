// The active URL push's plain part: cleaning the list, site and token, reading the service's
// JSON, and runs against the stateful fake service (batches, statuses, refusals, quota, the
// request as it goes out, the token kept out of every text handed on).
#include <gtest/gtest.h>

#include <map>

#include "core/http/endpoints.h"
#include "core/jobs/job.h"
#include "fakes/baidu_push.h"
#include "fakes/fake_server.h"
#include "research/url_push.h"
#include "support/fresh_services.h"

using namespace tessaly;
using tessaly::test::gbk_list;

namespace {

const std::string kToken = "T0kenAbc123";

// Each kept URL is reported with its 1-based line number, and each rejected line is reported with
// its number and its text as typed.
TEST(UrlPush, CleaningKeepsEachHttpUrlOnceAndCountsWhatItLeftOut) {
  const TextList lines = gbk_list({"http://a.com/1", "", "  https://A.com/2\t", "http://a.com/1",
                                   "www.a.com/3", "ftp://a.com/4", "http://", "http:// a.com/5",
                                   "http://a.com:80/6", "http://a.com:8o/7", "HTTP://a.com/中文页面.html",
                                   "http://user@a.com/8", "　", "https://a.com/2", "http://中文.com/9"});
  // The test reads the counts and the rejected list from the same PushList that holds the kept
  // URLs.
  const PushList list = clean_push_urls(lines);
  // A kept URL is trimmed of its surrounding spaces and tabs, and otherwise keeps its case and its
  // non-ASCII text.
  EXPECT_EQ(list.urls, gbk_list({"http://a.com/1", "https://A.com/2", "http://a.com:80/6",
                                 "HTTP://a.com/中文页面.html", "http://中文.com/9"}));
  EXPECT_EQ(list.lines, (std::vector<int>{1, 3, 9, 11, 15}));
  EXPECT_EQ(list.blank, 2);  // an empty line and a full-width space
  EXPECT_EQ(list.duplicate, 2);
  // The rejected lines are a missing scheme, ftp, an empty host, a space after the scheme, a port
  // with a letter in it, and a user part before the host.
  EXPECT_EQ(list.not_url, 6);
  // 2 blank + 2 duplicate + 6 not URLs = 10.
  EXPECT_EQ(list.left_out(), 10);
  ASSERT_EQ(list.rejected.size(), 6u);
  EXPECT_EQ(list.rejected[0], std::make_pair(5, gbk("www.a.com/3")));
  EXPECT_EQ(list.rejected[3].second, gbk("http:// a.com/5"));
}

// An empty result means the typed site is unusable. A bare host stays as it is. Surrounding spaces
// and a trailing slash go, and only the scheme is lowercased.
TEST(UrlPush, SiteAndTokenAsTheServiceTakesThem) {
  const std::map<std::string, std::string> sites = {
      {"www.example.com", "www.example.com"},
      {" https://www.example.com/ ", "https://www.example.com"},
      {"HTTP://Example.com:8080", "http://Example.com:8080"},
      {"www.example.com/blog", ""},
      {"www.exa mple.com", ""},
      {"https://", ""},
      {"example.com:x", ""},
      {"a.com&token=x", ""},
      {"", ""},
  };
  for (const auto& [typed, site] : sites) EXPECT_EQ(push_site(typed), site) << typed;
  // Only surrounding whitespace, CR LF included, is trimmed from the token.
  EXPECT_EQ(push_token("  AbC-12_x\r\n"), "AbC-12_x");
  // An empty token, an inner space, an ampersand or a non-ASCII letter each make the token
  // unusable.
  for (const char* bad : {"", "ab cd", "abc&site=x", "tök"}) EXPECT_EQ(push_token(bad), "") << bad;
}

TEST(UrlPush, AnswersOfTheService) {
  const PushAnswer ok = read_push_answer(
      R"( {"remain":4999,"success":2,"not_same_site":["http:\/\/b.com\/x"],)"
      R"("not_valid":["http:\/\/a.com\/\u4e2d\ud83d\ude00",7],"extra":{"deep":[1,{"x":null}]}} )");
  EXPECT_TRUE(ok.accepted());
  EXPECT_EQ(ok.remain, 4999);
  EXPECT_EQ(ok.success, 2);
  EXPECT_EQ(ok.not_same_site, gbk_list({"http://b.com/x"}));
  // U+1F600 has no GBK form: it comes out as "?", and the rest stays readable.
  EXPECT_EQ(ok.not_valid, gbk_list({"http://a.com/中?"}));

  // An error answer is still a JSON object, but it carries no verdict on the URLs.
  const PushAnswer refused = read_push_answer(R"({"error":401,"message":"token is not valid"})");
  EXPECT_TRUE(refused.object);
  EXPECT_FALSE(refused.accepted());
  EXPECT_EQ(refused.error, 401);
  EXPECT_EQ(refused.message, "token is not valid");

  // The input is rejected in each of these cases: empty input, an HTML page, truncated JSON, an
  // unknown escape, a top-level array, and a number too large for its field.
  for (const char* junk : {"", "<html>502 Bad Gateway</html>", R"({"remain":5,"success":)", R"({"a":"\x"})",
                           "[1,2]", R"({"remain":99999999999999999999})"}) {
    const PushAnswer answer = read_push_answer(junk);
    EXPECT_FALSE(answer.object) << junk;
    EXPECT_FALSE(answer.accepted()) << junk;
  }
  EXPECT_FALSE(read_push_answer(R"({"remain":5})").accepted());  // no "success": no verdict
}

TEST(UrlPush, TextsOfTheWindowAndTheCommandLine) {
  // With nothing left out, the summary gives only the pushed count and the remaining quota.
  EXPECT_EQ(push_summary_text({.pushed = 4000, .remain = 1000}), gbk("成功4000条，今日剩余1000条"));
  // A remain of -1 reads as unknown. The left-out clause gives the sum 1+2+3=6 and then each part.
  EXPECT_EQ(push_summary_text({.pushed = 0, .remain = -1, .blank = 1, .duplicate = 2, .not_url = 3}),
            gbk("成功0条，今日剩余未知，已剔除6行（空行1，重复2，非网址3）"));
  PushedUrl refused{.position = 3,
                    .url = "http://a.com/",
                    .status = PushStatus::Failed,
                    .message = "site error",
                    .why = "HTTP 400: site error"};
  // When the service's own message is present, the cell shows the message rather than the why
  // text.
  EXPECT_EQ(push_status_cell(refused), gbk("查询失败：site error"));
  EXPECT_EQ(push_result_line(3, refused.url, push_status_cell(refused)),
            gbk("3---http://a.com/---查询失败：site error"));
  // A URL that failed without the service's word shows why, as the store recorded it.
  struct Case {
    PushStatus status;
    const char* why;
    const char* cell;
  };
  // Only a failed status shows the why text, and an empty why leaves just the word for failure.
  // The other statuses have fixed cells.
  const Case cases[] = {
      {PushStatus::Failed, "Couldn't resolve host name", "查询失败：Couldn't resolve host name"},
      {PushStatus::Failed, "HTTP 500", "查询失败：HTTP 500"},
      {PushStatus::Failed, "", "查询失败"},
      {PushStatus::RateLimited, "HTTP 429", "频率受限"},
      {PushStatus::QuotaUsedUp, "the day's quota is used up", "配额已用完"},
      {PushStatus::Pushed, "", "推送成功"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(push_status_cell({.url = "http://a.com/", .status = c.status, .message = {}, .why = c.why}),
              gbk(c.cell))
        << c.why;
  // Export numbers the rows from 1 and ends each row with CR LF. An empty cell still keeps its
  // separator.
  EXPECT_EQ(push_export_text({{"http://a.com/", gbk("成功")}, {"http://b.com/", {}}}),
            gbk("1---http://a.com/---成功\r\n2---http://b.com/---\r\n"));
  EXPECT_EQ(push_export_text({}), "");
  // Each occurrence of the secret becomes six asterisks, whatever the secret's length.
  EXPECT_EQ(mask_secret("a T0kenAbc123 b T0kenAbc123", kToken), "a ****** b ******");
  // An empty secret leaves the text untouched.
  EXPECT_EQ(mask_secret("nothing", ""), "nothing");
}

// Records what a run tells its sink.
struct Recorded : PushSink {
  // The URLs in the order the run reported them.
  std::vector<PushedUrl> urls;
  // The totals after each batch, one entry per answered request.
  std::vector<PushTotals> batches;
  void url_done(const PushedUrl& url) override { urls.push_back(url); }
  void batch_done(const PushTotals& totals) override { batches.push_back(totals); }
  // The status keys joined by single spaces. Some keys contain spaces themselves, so expectations
  // compare the whole string.
  std::string statuses() const {
    std::string out;
    for (const PushedUrl& u : urls) out += std::string(out.empty() ? "" : " ") + push_status_key(u.status);
    return out;
  }
};

class UrlPushRun : public ::testing::Test {
 protected:
  void SetUp() override {
    push.add_site("www.a.com", kToken, 100);
    fakes::point_endpoints({{"BAIDU_PUSH_API", &server}});
  }

  // The lines are cleaned the way the window cleans them. The push then runs inside a job, and the
  // result is copied out of the callback.
  PushResult run(const TextList& lines, int batch_size, std::string token = kToken) {
    PushOptions options{.site = "www.a.com",
                        .token = std::move(token),
                        .list = clean_push_urls(lines),
                        .batch_size = batch_size};
    Job job;
    PushResult result;
    run_job(job, [&] { result = run_url_push(job, options, sink); });
    return result;
  }
  // The failure output lists each request as the fake describes it, given kToken.
  std::string dumps() const {
    std::string out;
    for (const auto& r : server.requests()) out += fakes::FakeBaiduPush::describe(r, kToken) + "\n----\n";
    return out;
  }

  test::FreshServices<> services;
  fakes::FakeServer server;
  fakes::FakeBaiduPush push{server};
  Recorded sink;
};

TEST_F(UrlPushRun, BatchesGoOutAsPlainTextPostsAndEachUrlGetsTheServicesVerdict) {
  // Five URLs in batches of 2 make three requests: 2, 2 and 1 URLs.
  const PushResult result = run(gbk_list({"http://www.a.com/1", "http://www.b.com/2", "http://intranet/3",
                                          "http://www.a.com/中文", "http://www.a.com/5"}),
                                2);
  EXPECT_EQ(result.end, PushEnd::Done);
  EXPECT_EQ(sink.statuses(), "pushed not same site not valid pushed pushed");
  // The service gave its verdict on every URL, also on those it refused.
  for (const PushedUrl& u : sink.urls) EXPECT_EQ(u.outcome, ItemOutcome::Result) << u.url;
  EXPECT_EQ(result.totals.pushed, 3);
  // 100 - 3 accepted = 97.
  EXPECT_EQ(result.totals.remain, 97);
  ASSERT_EQ(sink.batches.size(), 3u);
  // The first batch holds URL 1 and b.com, so only one URL is accepted and the remainder is 99.
  EXPECT_EQ(sink.batches[0].pushed, 1);
  EXPECT_EQ(sink.batches[0].remain, 99);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u) << dumps();
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "POST") << dumps();
    // The site and token travel in the query string, not in the body.
    EXPECT_EQ(r.target, "/urls?site=www.a.com&token=" + kToken) << dumps();
    EXPECT_EQ(r.header("Content-Type"), "text/plain") << dumps();
    EXPECT_FALSE(r.has_header("Cookie")) << dumps();
    EXPECT_FALSE(r.has_header("Referer")) << dumps();
  }
  EXPECT_EQ(requests[0].body, "http://www.a.com/1\nhttp://www.b.com/2");
  // The GBK input line is sent converted to UTF-8, with URLs separated by a bare LF.
  EXPECT_EQ(requests[1].body, "http://intranet/3\nhttp://www.a.com/中文");  // UTF-8 on the wire
  // The fake keeps only the URLs it accepted.
  EXPECT_EQ(push.pushed("www.a.com"),
            (std::vector<std::string>{"http://www.a.com/1", "http://www.a.com/中文", "http://www.a.com/5"}));
}

// How each kind of answer ends a run of five URLs sent two at a time.
TEST_F(UrlPushRun, RefusalsFailuresAndTheQuota) {
  struct Case {
    const char* name;
    std::function<void(fakes::FakeBaiduPush&)> setup;
    std::string token;
    PushEnd end;
    const char* statuses;
    size_t requests;
    // Trace for the first case: quota 3 takes URLs 1 and 2, then URL 3 of batch two. URL 4 is
    // refused, and URL 5 is never sent, so 2 are unsent.
    long long unsent;  // the URLs the end message counts as not pushed
    // The second case sends three at a time. Batch one takes 3, and batch two takes URL 4 but not
    // URL 5, so 1 is unsent.
    int batch = 2;
  };
  const Case cases[] = {
      {"quota runs out inside the second batch", [](auto& p) { p.add_site("www.a.com", kToken, 3); }, kToken,
       PushEnd::QuotaUsedUp, "pushed pushed pushed quota used up quota used up", 2, 2},
      // Sent three at a time: the last batch is answered, but not all of it is taken.
      {"quota runs out inside the last batch", [](auto& p) { p.add_site("www.a.com", kToken, 4); }, kToken,
       PushEnd::QuotaUsedUp, "pushed pushed pushed pushed quota used up", 2, 1, 3},
      {"quota already used up", [](auto& p) { p.add_site("www.a.com", kToken, 0); }, kToken,
       PushEnd::QuotaUsedUp, "quota used up quota used up quota used up quota used up quota used up", 1, 5},
      {"wrong token", [](auto&) {}, "WrongToken9", PushEnd::Refused, "failed failed failed failed failed", 1,
       5},
      {"server error once, then answers", [](auto& p) { p.refuse_next(1, 500, "internal error"); }, kToken,
       PushEnd::Done, "failed failed pushed pushed pushed", 3, 0},
      {"too many requests every time", [](auto& p) { p.refuse_next(-1, 429, "too many requests"); }, kToken,
       PushEnd::Done, "rate limited rate limited rate limited rate limited rate limited", 3, 0},
  };
  // Each case first restores the quota of 100 and clears any pending refusal. It also empties the
  // request log and the sink, so the counts are per case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    push.add_site("www.a.com", kToken, 100);
    push.refuse_next(0, 0, "");
    c.setup(push);
    server.clear_log();
    sink = Recorded();
    const PushResult result = run(gbk_list({"http://www.a.com/1", "http://www.a.com/2", "http://www.a.com/3",
                                            "http://www.a.com/4", "http://www.a.com/5"}),
                                  c.batch, c.token);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(sink.statuses(), c.statuses);
    EXPECT_EQ(server.request_count(), c.requests) << dumps();
    EXPECT_EQ(result.unsent, c.unsent);
    for (const PushedUrl& u : sink.urls) {
      // Only rate limiting has an outcome of its own. Every other non-pushed status counts as a
      // failure.
      EXPECT_EQ(u.outcome, u.status == PushStatus::Pushed        ? ItemOutcome::Result
                           : u.status == PushStatus::RateLimited ? ItemOutcome::RateLimited
                                                                 : ItemOutcome::Failed);
      EXPECT_EQ(u.why.find(kToken), std::string::npos);
    }
  }
  // The refusal's message reaches every URL it left unpushed, and the run's end message.
  push.refuse_next(0, 0, "");
  sink = Recorded();
  // The first batch is refused, so URL 3 is never sent. It is still reported, and it carries the
  // refusal.
  const PushResult refused =
      run(gbk_list({"http://www.a.com/1", "http://www.a.com/2", "http://www.a.com/3"}), 2, "WrongToken9");
  EXPECT_EQ(refused.unsent, 3);
  EXPECT_EQ(push_status_cell(sink.urls[2]), gbk("查询失败：token is not valid"));
  EXPECT_EQ(sink.urls[2].why, "HTTP 401: token is not valid");
  // The refused request stands for every URL it leaves unsent: the command line tells it once.
  for (const PushedUrl& url : sink.urls) EXPECT_EQ(url.request, 1) << url.url;
  EXPECT_EQ(push_end_message(refused),
            gbk("推送被拒绝（token is not valid），请检查站点和准入密钥。还有3条网址未推送。"));
}

TEST_F(UrlPushRun, NoAnswerOrAnUnreadableOneFailsTheBatchAndNoTextShowsTheToken) {
  // A service whose messages and pages repeat the request back.
  server.handle("*", "/urls", [](const fakes::RecordedRequest& req, fakes::Reply& reply) {
    reply.content_type = "application/json";
    if (req.body.find("/echo") != std::string::npos) {
      reply.status = 503;
      // A 503 with a readable error message: the message reaches the sink with the token masked.
      reply.body = "{\"error\":503,\"message\":\"busy: " + req.target + "\"}";
    } else {
      // HTML with status 200: no JSON, so the batch fails as unreadable.
      reply.body = "<html>" + req.target + "</html>";
    }
  });
  // A batch size of 1 makes each URL get its own answer.
  run(gbk_list({"http://www.a.com/echo", "http://www.a.com/page"}), 1);
  ASSERT_EQ(sink.urls.size(), 2u);
  EXPECT_EQ(sink.statuses(), "failed failed");
  EXPECT_EQ(sink.urls[0].message, "busy: /urls?site=www.a.com&token=******");
  EXPECT_EQ(sink.urls[1].why, "unreadable answer (HTTP 200)");

  // A request that cannot be made: the reason names the URL, masked.
  services.network().set_endpoint_overrides("BAIDU_PUSH_API = http://bad^host");
  sink = Recorded();
  run(gbk_list({"http://www.a.com/1"}), 1);
  ASSERT_EQ(sink.urls.size(), 1u);
  EXPECT_EQ(sink.urls[0].status, PushStatus::Failed);
  EXPECT_EQ(sink.urls[0].why, "unusable URL: http://bad^host/urls?site=www.a.com&token=******");
}

}  // namespace
