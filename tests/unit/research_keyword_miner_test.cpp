// The keyword miner's admission, its three-level expansion and whole runs of the six sources
// against the fake services (no window).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "core/text/charset.h"
#include "fakes/suggestion_services.h"
#include "research/keyword_miner.h"
#include "support/test_support.h"

using namespace tessaly;
using tessaly::test::gbk_list;

namespace {

// offer refuses empty words and words already admitted in any letter case. With must_contain
// ticked it also refuses words lacking the seed box's current text, compared with case kept. admit
// applies the duplicate test alone. Admitted words wait until take_pending hands them over. The
// callback ran once for the first batch and once more after take_pending emptied the list.
TEST(KeywordAdmission, DuplicatesIgnoreLetterCaseAndTheSeedTestReadsTheBoxNow) {
  MinerLive live;
  live.set_seed_box("seo");
  int asked = 0;
  KeywordAdmission admission(live, [&] { ++asked; });
  EXPECT_TRUE(admission.offer("seo"));
  EXPECT_FALSE(admission.offer("SEO"));  // already listed in another letter case
  EXPECT_TRUE(admission.offer(gbk("SEO优化")));
  EXPECT_FALSE(admission.offer(gbk("seo优化")));
  EXPECT_FALSE(admission.offer(""));
  EXPECT_EQ(asked, 1);  // once for the whole batch
  EXPECT_EQ(admission.take_pending(), gbk_list({"seo", "SEO优化"}));
  EXPECT_TRUE(admission.take_pending().empty());

  live.set_must_contain(true);
  EXPECT_TRUE(admission.offer(gbk("seo工具")));
  EXPECT_FALSE(admission.offer(gbk("SEO教程")));  // the seed test is case-sensitive
  EXPECT_FALSE(admission.offer(gbk("网站优化")));
  EXPECT_TRUE(admission.admit(gbk("网站优化")));  // the duplicate test alone
  live.set_seed_box(gbk("网站"));
  EXPECT_TRUE(admission.offer(gbk("网站建设")));  // the box as it is now
  EXPECT_FALSE(admission.offer(gbk("seo推广")));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(admission.take_pending(), gbk_list({"seo工具", "网站优化", "网站建设"}));
  // admitted counts every word admitted across batches: two, then three.
  EXPECT_EQ(admission.admitted(), 5u);
}

// Six threads offer the same 5000 words, with the odd threads capitalising them, so each word
// arrives three times in each spelling. The list must hold one copy per word. Which spelling wins
// is not fixed, so the check lower-cases every word.
TEST(KeywordAdmission, RacingSourcesListEachKeywordOnce) {
  MinerLive live;
  std::atomic<int> asked{0};
  KeywordAdmission admission(live, [&] { ++asked; });
  std::vector<std::thread> sources;
  for (int s = 0; s < 6; ++s) {
    sources.emplace_back([&admission, s] {
      for (int i = 0; i < 5000; ++i) admission.offer((s % 2 ? "Word" : "word") + std::to_string(i));
    });
  }
  for (auto& t : sources) t.join();
  TextList shown = admission.take_pending();
  EXPECT_EQ(shown.size(), 5000u);
  std::set<std::string> lower;
  for (const auto& k : shown) lower.insert(to_lower(k));
  EXPECT_EQ(lower.size(), 5000u);
  EXPECT_GE(asked.load(), 1);
}

// A suggestion graph: fetch(word) answers what the map holds and records the request.
struct Graph {
  std::map<std::string, TextList> answers;
  TextList asked;
  // Records every word asked, in order, and answers with the mapped list, or an empty list for a
  // word not in the map.
  TextList operator()(const Text& word) {
    asked.push_back(word);
    auto it = answers.find(word);
    return it == answers.end() ? TextList{} : it->second;
  }
};

// expand_suggestions asks the seed, then walks its answers depth first. Each level-1 answer is
// offered and asked. Each of its answers is offered and asked only if it contains the seed, and
// their own answers are offered only if they contain the seed, never asked. must_contain decides
// only whether level-1 answers lacking the seed go through. Trace: 减肥茶 is asked and gives 减肥茶排行
// (offered and asked; its 减肥茶排行榜 is offered) and 绿茶 (dropped).
TEST(KeywordExpansion, ThreeLevelsAndTheSeedTests) {
  Graph graph;
  graph.answers = {
      {gbk("减肥"), gbk_list({"减肥茶", "瘦身", "减肥"})},
      {gbk("减肥茶"), gbk_list({"减肥茶排行", "绿茶"})},
      {gbk("瘦身"), gbk_list({"瘦身操", "减肥操"})},
      {gbk("减肥茶排行"), gbk_list({"减肥茶排行榜", "排行"})},
      {gbk("减肥操"), gbk_list({"减肥操视频"})},
  };
  struct Case {
    bool must_contain;
    std::vector<std::string> offered;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      // Unticked: 瘦身 lacks the seed but is listed and expanded; of its answers only 减肥操 is.
      // 减肥 answers itself: listed again (the admission drops it) and expanded again.
      {false,
       gbk_list({"减肥茶", "减肥茶排行", "减肥茶排行榜", "瘦身", "减肥操", "减肥操视频", "减肥", "减肥茶",
                 "减肥茶排行", "减肥", "减肥茶", "减肥"}),
       gbk_list({"减肥", "减肥茶", "减肥茶排行", "瘦身", "减肥操", "减肥", "减肥茶", "减肥"})},
      // Ticked: 瘦身 is neither listed nor expanded.
      {true,
       gbk_list({"减肥茶", "减肥茶排行", "减肥茶排行榜", "减肥", "减肥茶", "减肥茶排行", "减肥", "减肥茶",
                 "减肥"}),
       gbk_list({"减肥", "减肥茶", "减肥茶排行", "减肥", "减肥茶", "减肥"})},
  };
  for (const auto& c : cases) {
    MinerLive live;
    live.set_seed_box(gbk("减肥"));
    live.set_must_contain(c.must_contain);
    graph.asked.clear();
    TextList offered;
    // std::ref keeps graph itself as the fetcher, so its asked list sees every request.
    expand_suggestions(gbk("减肥"), std::ref(graph), live, [&](const Text& w) { offered.push_back(w); });
    EXPECT_EQ(offered, c.offered) << c.must_contain;
    EXPECT_EQ(graph.asked, c.asked) << c.must_contain;
  }
}

// A whole run of the given sources against the fakes; returns the admitted keywords in order.
struct MinerRun {
  MinerLive live;
  // admission is built from live, which is declared above it and so is constructed first.
  KeywordAdmission admission{live, {}};
  MinerRunResult result;
  JobOutcome outcome;
  std::vector<Progress> ended;  // sources ended, as reported
  bool word_library_empty = false;

  // Sets the seed box and ticks before the run, because sources read live as they go. The miner
  // then runs inside run_job so that outcome records how the job ended. The events record the word
  // library's empty notice and each sources-ended report.
  MinerRun(const std::string& seed_utf8, std::vector<MinerSource> sources, bool remember = true) {
    live.set_seed_box(gbk(seed_utf8));
    for (MinerSource s : sources) live.set_ticked(s, true);
    MinerRunOptions options{gbk(seed_utf8), sources, remember};
    MinerEvents events;
    events.word_library_empty = [this] { word_library_empty = true; };
    events.sources_ended = [&](const Progress& p) { ended.push_back(p); };
    Job job;
    outcome = run_job(job, [&] { result = run_keyword_miner(job, options, live, admission, events); });
  }
  // Drains the admission's pending list, so a second call returns nothing new. Words come back in
  // admission order, as UTF-8.
  std::vector<std::string> keywords() {
    std::vector<std::string> out;
    for (const auto& k : admission.take_pending()) out.push_back(utf8(k));
    return out;
  }
};

// Suggestions that come back again and again, as real services give them: every answer is the
// word itself and a window of a small vocabulary around the seed.
std::vector<std::string> overlapping(const std::string& word) {
  static const char* const tails[] = {"方法", "食谱", "茶", "药", "运动", "瑜伽", "快速", "产品"};
  size_t h = std::hash<std::string>{}(word);
  std::vector<std::string> out{word};
  for (size_t i = 0; i < 3; ++i) out.push_back(std::string("减肥") + tails[(h + i) % std::size(tails)]);
  return out;
}

TEST(KeywordMinerRun, EachSourceAloneAgainstTheFakes) {
  fakes::FakeServer server;
  fakes::FakeSuggestionServices services(server);
  services.point_endpoints();
  services.word_library.add_entry("减肥", "减肥茶", "K1", {"减肥茶排行", "减肥茶副作用"});
  services.word_library.add_raw_entry("减肥", "'short','1',");  // no value 5: skipped
  services.word_library.add_entry("减肥", "减肥药", "K2", {"减肥药"});
  services.kandianbao.set("减肥", {"<b>减肥</b>餐", "减肥\\/餐", "瘦身汤"});
  services.taobao.set("减肥", {"减肥餐", "减肥汤", "减肥裤"});
  services.sogou.set("减肥", {"减肥方法", "瘦腿"});
  services.sogou.set("瘦腿", {"瘦腿操"});
  services.bing.set("减肥", {"减肥 Bing"});
  services.zhidao.set("减肥", {"减肥知道", "减肥问答"});
  services.so360.set("减肥", {"减肥360"});
  services.so360.set("减肥360", {"减肥360搜索"});

  struct Case {
    MinerSource source;
    std::vector<std::string> keywords;
    long long requests;
  };
  // Request counts. The word library fetches its search page plus one data request per usable
  // entry (1 + 2). The Taobao source asks each of its two fakes once, which is why the kandianbao
  // words appear. Sogou pays a search page and a hint for each of 减肥, 减肥方法 and 瘦腿. Bing adds its
  // home page to 减肥 and 减肥 Bing. Zhidao and 360 ask the seed and each listed word containing it.
  const std::vector<Case> cases = {
      {MinerSource::WordLibrary, {"减肥茶排行", "减肥茶副作用", "减肥药"}, 3},
      {MinerSource::Taobao, {"减肥餐", "瘦身汤", "减肥汤", "减肥裤"}, 2},
      {MinerSource::Sogou, {"减肥方法", "瘦腿", "瘦腿操"}, 6},
      {MinerSource::Bing, {"减肥 Bing"}, 3},
      // Zhidao's separator between two suggestions is no suggestion.
      {MinerSource::Zhidao, {"减肥知道", "减肥问答"}, 3},
      {MinerSource::So360, {"减肥360", "减肥360搜索"}, 3},
  };
  for (const auto& c : cases) {
    MinerRun run("减肥", {c.source});
    EXPECT_EQ(run.outcome.end, JobEnd::Done);
    EXPECT_EQ(run.keywords(), c.keywords) << static_cast<int>(c.source);
    EXPECT_EQ(run.result.requests, c.requests) << static_cast<int>(c.source);
    EXPECT_EQ(run.result.last, c.source);
    EXPECT_EQ(run.result.outcome, ItemOutcome::Result);
    // With one source ticked, sources_ended reports once: one source of kMinerSourceCount has
    // ended.
    EXPECT_EQ(run.ended, (std::vector<Progress>{{1, kMinerSourceCount}}));
  }
  EXPECT_EQ(services.sogou.foreign_uuids(), 0);  // every hint request carried its page's uuid
}

// Empty and failing fakes still let every ticked source end, so the last report shows all four
// done. Zhidao finds nothing because no answers were set for it.
TEST(KeywordMinerRun, FailedEmptyAndUntickedSourcesStillEnd) {
  fakes::FakeServer server;
  fakes::FakeSuggestionServices services(server);
  services.point_endpoints();
  services.word_library.add_entry("减肥", "减肥茶", "K1", {"减肥茶排行"});
  services.bing.set("减肥", {"减肥方法"});
  services.so360.set("减肥", {"减肥方法"});

  services.word_library.set_mode(fakes::SuggestMode::Empty);
  services.bing.set_mode(fakes::SuggestMode::Fail);
  services.so360.set_mode(fakes::SuggestMode::Empty);
  MinerRun run("减肥",
               {MinerSource::WordLibrary, MinerSource::Bing, MinerSource::So360, MinerSource::Zhidao});
  EXPECT_EQ(run.outcome.end, JobEnd::Done);
  EXPECT_TRUE(run.keywords().empty());
  EXPECT_TRUE(run.word_library_empty);
  ASSERT_FALSE(run.ended.empty());
  EXPECT_EQ(run.ended.back(), (Progress{4, kMinerSourceCount}));
  // Bing's two requests (the home page and its first suggestions) brought nothing: a failed
  // run, not an empty one.
  EXPECT_EQ(run.result.failed_requests, 2);
  EXPECT_EQ(run.result.outcome, ItemOutcome::Failed);
  services.bing.set_mode(fakes::SuggestMode::Normal);
  // The word library and 360 fakes are still in Empty mode here; only Bing went back to normal.
  MinerRun empty("减肥", {MinerSource::WordLibrary, MinerSource::So360});
  EXPECT_EQ(empty.result.failed_requests, 0);
  EXPECT_EQ(empty.result.outcome, ItemOutcome::Empty);

  // A source whose box was unticked before it started asks for nothing.
  services.word_library.set_mode(fakes::SuggestMode::Normal);
  // The options name two sources while live ticks none. The fakes' request count is read here and
  // must not move.
  size_t before = services.request_count();
  MinerRunOptions options{gbk("减肥"), {MinerSource::WordLibrary, MinerSource::Bing}, true};
  MinerLive live;  // nothing ticked
  KeywordAdmission admission(live, {});
  Job job;
  MinerRunResult result;
  EXPECT_EQ(run_job(job, [&] { result = run_keyword_miner(job, options, live, admission, {}); }).end,
            JobEnd::Done);
  EXPECT_EQ(services.request_count(), before);
  EXPECT_EQ(result.requests, 0);
}

// Each source runs twice, first without and then with remembered answers. The lists must match,
// and the four generated sources must ask less when remembering. By the formula below, Bing makes
// 22 requests and 360 and Zhidao 21 each. Sogou expands two levels with a search page and a hint
// per word, giving 10.
TEST(KeywordMinerRun, RememberedAnswersGiveTheSameListWithFewerRequests) {
  fakes::FakeServer server;
  fakes::FakeSuggestionServices services(server);
  services.point_endpoints();
  // Only these four fakes get the generator. The word library and Taobao fakes get no entries here
  // and are checked only for equal lists.
  for (fakes::SuggestionFake* f : std::initializer_list<fakes::SuggestionFake*>{
           &services.sogou, &services.bing, &services.zhidao, &services.so360})
    f->set_generator(overlapping);
  const std::vector<MinerSource> all = {MinerSource::WordLibrary, MinerSource::Taobao, MinerSource::Sogou,
                                        MinerSource::Bing,        MinerSource::Zhidao, MinerSource::So360};
  std::map<MinerSource, std::pair<long long, long long>> requests;  // without, with
  for (MinerSource s : all) {
    // Each MinerRun has its own live state, admission and job, so the two runs start from empty
    // lists.
    MinerRun forgetful("减肥", {s}, false);
    MinerRun remembering("减肥", {s}, true);
    std::vector<std::string> a = forgetful.keywords(), b = remembering.keywords();
    EXPECT_EQ(a, b) << static_cast<int>(s);
    requests[s] = {forgetful.result.requests, remembering.result.requests};
  }
  // Three-level sources without memory: 1 + |L1| + the level-2 words that contain the seed (all
  // of them here), plus Bing's home page; 4 suggestions per answer.
  EXPECT_EQ(requests[MinerSource::Bing].first, 1 + 1 + 4 + 16);
  EXPECT_EQ(requests[MinerSource::So360].first, 1 + 4 + 16);
  EXPECT_EQ(requests[MinerSource::Zhidao].first, 1 + 4 + 16);
  EXPECT_EQ(requests[MinerSource::Sogou].first, 2 * (1 + 4));
  for (MinerSource s : {MinerSource::Sogou, MinerSource::Bing, MinerSource::Zhidao, MinerSource::So360})
    EXPECT_LT(requests[s].second, requests[s].first) << static_cast<int>(s);
}

// Both sources hang on their requests. Once both are hanging, request_stop must end the job as
// Stopped while the server still holds the two requests unanswered. The miner runs on its own
// thread so this thread can stop it.
TEST(KeywordMinerRun, StopEndsEverySourceInTheMiddleOfARequest) {
  fakes::FakeServer server;
  fakes::FakeSuggestionServices services(server);
  services.point_endpoints();
  services.bing.set_mode(fakes::SuggestMode::Hang);
  services.so360.set_mode(fakes::SuggestMode::Hang);
  MinerLive live;
  live.set_ticked(MinerSource::Bing, true);
  live.set_ticked(MinerSource::So360, true);
  KeywordAdmission admission(live, {});
  Job job;
  JobOutcome outcome;
  std::thread runner([&] {
    outcome = run_job(job, [&] {
      run_keyword_miner(job, {gbk("减肥"), {MinerSource::Bing, MinerSource::So360}, true}, live, admission,
                        {});
    });
  });
  ASSERT_TRUE(server.wait_for_requests(2));
  // Polls every millisecond, for about five seconds at most, until both requests are held open.
  for (int i = 0; i < 5000 && server.hanging() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.hanging(), 2);
  job.request_stop();
  runner.join();
  EXPECT_EQ(outcome.end, JobEnd::Stopped);
  EXPECT_EQ(server.hanging(), 2);  // the requests were abandoned, not answered
}

// Text export writes the first column of each row followed by CR LF, so an empty first cell gives
// a blank line. Table export writes the titles, then each row, with every cell followed by a tab
// and each line ended by CR LF. Both come out in GBK, and with no rows the table still has its
// title line.
TEST(KeywordMinerExport, TextAndTableBytes) {
  struct Case {
    const char* name;
    std::vector<std::string> titles;             // UTF-8
    std::vector<std::vector<std::string>> rows;  // UTF-8
    const char* text;                            // UTF-8
    const char* table;                           // UTF-8
  };
  const std::vector<Case> cases = {
      {"no rows", {"关键词[0]"}, {}, "", "关键词[0]\t\r\n"},
      {"one column",
       {"关键词[2]"},
       {{"减肥茶"}, {"减肥药"}},
       "减肥茶\r\n减肥药\r\n",
       "关键词[2]\t\r\n减肥茶\t\r\n减肥药\t\r\n"},
      {"empty cells", {"a", "b"}, {{"x", ""}, {"", "y"}}, "x\r\n\r\n", "a\tb\t\r\nx\t\t\r\n\ty\t\r\n"},
  };
  auto gbk_items = [](const std::vector<std::string>& utf8_items) {
    TextList items;
    for (const std::string& item : utf8_items) items.push_back(gbk(item));
    return items;
  };
  for (const Case& c : cases) {
    std::vector<TextList> rows;
    TextList keywords;
    for (const auto& row : c.rows) {
      rows.push_back(gbk_items(row));
      // The keywords are each row's first cell, the column the text export shows.
      keywords.push_back(rows.back().front());
    }
    EXPECT_EQ(miner_text_export(keywords), gbk(c.text)) << c.name;
    EXPECT_EQ(miner_table_export(gbk_items(c.titles), rows), gbk(c.table)) << c.name;
  }
}

// The 250 rows make 101 reports, one per whole percent from 0 to 100, so most rows report nothing.
// The table and text exports must give the same sequence.
TEST(KeywordMinerExport, ProgressGoesRowByRowInWholePercents) {
  const std::vector<TextList> rows(250, TextList{"k"});
  const TextList keywords(250, "k");
  std::vector<Progress> table, text;
  miner_table_export({"t"}, rows, [&](const Progress& p) { table.push_back(p); });
  miner_text_export(keywords, [&](const Progress& p) { text.push_back(p); });
  EXPECT_EQ(table, text);
  ASSERT_EQ(table.size(), 101u);  // 0% at the first row, then each percent up to 100
  EXPECT_EQ(table.front(), (Progress{1, 250}));
  EXPECT_EQ(table.back(), (Progress{250, 250}));
  // Each report is exactly one percent above the one before, so no percent is skipped or repeated.
  for (size_t i = 1; i < table.size(); ++i) EXPECT_EQ(table[i].percent(), table[i - 1].percent() + 1);
  // Nothing to export reports nothing (the progress window never opens).
  std::vector<Progress> none;
  // Without rows there is no report at all, not even one at 0%.
  miner_table_export({"t"}, {}, [&](const Progress& p) { none.push_back(p); });
  EXPECT_TRUE(none.empty());
}

}  // namespace
