// The external link tool's plain part: the template URL, the domain draw, the success test,
// the configuration files, one request against the fake link target, and the endless passes.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

#include "core/jobs/job.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "fakes/fake_server.h"
#include "fakes/link_target.h"
#include "links/external_links.h"
#include "support/fresh_services.h"

using namespace tessaly;

namespace {

// link_url replaces every exact "{$url}" with the domain. A template with another spelling, an
// unclosed brace or no placeholder comes back unchanged.
TEST(LinksExternal, EveryPlaceholderIsReplacedCaseSensitively) {
  struct Case {
    const char* tmpl;
    const char* url;
  };
  const Case cases[] = {
      {"http://s.cn/?q={$url}", "http://s.cn/?q=a.com"},
      {"http://s.cn/{$url}/x?u={$url}", "http://s.cn/a.com/x?u=a.com"},
      {"http://s.cn/plain", "http://s.cn/plain"},    // requested unchanged
      {"http://s.cn/{$URL}", "http://s.cn/{$URL}"},  // another spelling stays
      {"http://s.cn/{$url", "http://s.cn/{$url"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(link_url(c.tmpl, "a.com"), c.url) << c.tmpl;
  // A "{" that is the trail byte of a GBK character starts no placeholder.
  const Text tmpl = std::string("http://s.cn/\x81{$url}");
  // The whole template, byte for byte, is expected back unchanged.
  EXPECT_EQ(link_url(tmpl, "a.com"), tmpl);
}

TEST(LinksExternal, TheDomainIsDrawnFromTheListAndTheTestLooksForTitle) {
  // An empty list draws "" and a one-entry list draws that entry. The 300 draws over three domains
  // are expected to reach every one of them.
  EXPECT_EQ(pick_domain({}), "");
  EXPECT_EQ(pick_domain({"only.cn"}), "only.cn");
  const TextList domains = {"a.cn", "b.cn", "c.cn"};
  std::set<Text> drawn;
  for (int i = 0; i < 300; ++i) drawn.insert(pick_domain(domains));
  EXPECT_EQ(drawn, (std::set<Text>{"a.cn", "b.cn", "c.cn"}));
  // One draw covers 32,768 positions; a longer list still has its last domains drawn.
  TextList many;
  for (int i = 0; i < 40000; ++i) many.push_back(std::to_string(i));
  int beyond = 0;
  // Each domain name is its own index, so a parsed value of 32768 or more proves that a draw
  // reached past the range of one draw. At least one of the 2000 draws must do so.
  for (int i = 0; i < 2000; ++i) beyond += std::stoi(pick_domain(many)) >= 32768;
  EXPECT_GT(beyond, 0);

  // The rows show that the test is a case-sensitive search for "title" anywhere in the page:
  // "subtitles" passes, while an upper-case tag and an empty page fail.
  EXPECT_TRUE(link_succeeded("<html><title>x</title>"));
  EXPECT_TRUE(link_succeeded("subtitles"));
  EXPECT_FALSE(link_succeeded("<TITLE>x</TITLE>"));
  EXPECT_FALSE(link_succeeded(""));
  EXPECT_EQ(totals_text(12, 0), gbk("成功：12个，失败：0个"));
}

TEST(LinksExternal, DomainsAreSavedWholeAndTemplatesReadAsLines) {
  test::FreshServices<> services;
  const test::TempFolder& folder = services.folder();
  EXPECT_EQ(load_domain_text(), "");  // no files yet
  EXPECT_TRUE(load_templates().empty());

  // The folder is made when it is missing; the file holds the box exactly.
  ASSERT_TRUE(save_domain_text(gbk("a.cn\r\n中文.cn\r\n")));
  EXPECT_EQ(read_file(folder.path() + "/超级外链工具配置/域名.txt"), gbk("a.cn\r\n中文.cn\r\n"));
  EXPECT_EQ(load_domain_text(), gbk("a.cn\r\n中文.cn\r\n"));
  // After the save succeeds, no file with a ".tmp" suffix is left beside the domain file.
  EXPECT_FALSE(file_exists(domain_file() + ".tmp"));

  write_file(template_file(), "http://a/?u={$url}\r\n\r\nhttp://b/\r\n");
  // Templates are read as lines without their CR LF. A blank line stays as an empty entry, so
  // later templates keep their row positions.
  EXPECT_EQ(load_templates(), (TextList{"http://a/?u={$url}", "", "http://b/"}));

  // A file where the folder should be: nothing can be saved, and the save says so.
  services.set_program_folder(folder.path() + "/超级外链工具配置/域名.txt");
  EXPECT_FALSE(save_domain_text("new.cn"));
}

TEST(LinksExternal, ARequestCountsInTheTotals) {
  Job job;
  fakes::FakeServer server;
  fakes::FakeLinkTarget target(server);
  // The "/plain" page is served without a title, so link_succeeded rejects it and the request
  // counts as a failure.
  target.set_page("/plain", {.title = false});
  LinkTotals totals;
  LinkResult ok = request_link(job, server.base_url() + "/add?site={$url}", {"a.cn"}, totals);
  EXPECT_EQ(ok.outcome, ItemOutcome::Result);
  EXPECT_NE(ok.page.find("/add?site=a.cn"), std::string::npos);
  EXPECT_EQ(request_link(job, server.base_url() + "/plain", {"a.cn"}, totals).outcome, ItemOutcome::Failed);
  EXPECT_EQ(server.requests().back().target, "/plain");
  // The first request carries no Cookie header.
  EXPECT_FALSE(server.requests().front().has_header("Cookie"));
  server.stop();
  // After stop, the request gets no page at all. It still adds one failure to the shared totals,
  // giving one success and two failures across the three calls.
  LinkResult down = request_link(job, server.base_url() + "/add?site={$url}", {"a.cn"}, totals);
  EXPECT_EQ(down.outcome, ItemOutcome::Failed);
  EXPECT_EQ(down.page, "");
  EXPECT_EQ(totals.successes, 1);
  EXPECT_EQ(totals.failures, 2);
}

// Every case serves the same title, with the charset given in the Content-Type header, in a meta
// tag, not at all for a UTF-8 body, or as GBK. The page must always come back as GBK text.
TEST(LinksExternal, ThePageIsReadInItsOwnCharset) {
  struct Case {
    const char* name;
    const char* content_type;
    std::string body;
  };
  const std::string utf8_page = "<html><head><title>收到</title></head></html>";
  const std::string gbk_page =
      "<html><head><meta charset=\"gbk\"><title>" + gbk("收到") + "</title></head></html>";
  const Case cases[] = {
      {"declared in the head", "text/html; charset=utf-8", utf8_page},
      {"declared in the page", "text/html",
       "<html><head><meta charset=\"utf-8\"><title>收到</title></head></html>"},
      {"undeclared UTF-8", "text/html", utf8_page},
      {"GBK", "text/html", gbk_page},
  };
  Job job;
  fakes::FakeServer server;
  // The handler reads the current case through this pointer, which the loop resets before each
  // request, so one route serves all cases.
  const Case* current = nullptr;
  server.handle("GET", "/page", [&current](const fakes::RecordedRequest&, fakes::Reply& reply) {
    reply.body = current->body;
    reply.content_type = current->content_type;
  });
  for (const Case& c : cases) {
    current = &c;
    LinkTotals totals;
    LinkResult result = request_link(job, server.base_url() + "/page", {"a.cn"}, totals);
    EXPECT_EQ(result.outcome, ItemOutcome::Result) << c.name;
    EXPECT_NE(result.page.find(gbk("<title>收到</title>")), std::string::npos) << c.name;
  }
}

TEST(LinksExternal, PassesGoRoundTheTemplatesUntilWoundDownAndReportEveryRequestStarted) {
  fakes::FakeServer server;
  fakes::FakeLinkTarget target(server);
  target.set_page("/b", {.title = false});
  // Requests run concurrently, so both sink callbacks take the mutex before touching the counters.
  struct Rows : LinkPassSink {
    Job job;
    std::mutex mutex;
    int started = 0, done = 0;
    std::map<int, int> requests;  // by row
    std::map<int, ItemOutcome> outcomes;
    void request_started(int, int) override {
      std::lock_guard lock(mutex);
      ++started;
    }
    void requested(int row, LinkResult result) override {
      std::lock_guard lock(mutex);
      ++requests[row];
      outcomes[row] = result.outcome;
      // The ninth finished request asks the job to wind down. That ends the passes, and run_job
      // reports JobEnd::Stopped.
      if (++done == 9) job.request_wind_down();
    }
  } rows;
  LinkTotals totals;
  const LinkPassOptions options{
      {server.base_url() + "/a?site={$url}", server.base_url() + "/b"}, {"x.cn"}, [] { return 2; }, &totals};
  EXPECT_EQ(run_job(rows.job, [&] { run_link_passes(rows.job, options, rows); }).end, JobEnd::Stopped);
  EXPECT_GE(rows.requests[0], 4);  // pass after pass over both templates
  EXPECT_GE(rows.requests[1], 4);
  EXPECT_EQ(rows.started, rows.done);  // the requests under way when it wound down finished
  EXPECT_EQ(rows.outcomes[0], ItemOutcome::Result);
  EXPECT_EQ(rows.outcomes[1], ItemOutcome::Failed);
  EXPECT_EQ(server.requests("/a").front().target, "/a?site=x.cn");
  EXPECT_LE(target.peak_in_flight(), 2);
  // Every finished request is counted exactly once in the totals, as either a success or a
  // failure.
  EXPECT_EQ(totals.successes + totals.failures, rows.done);
}

}  // namespace
