/*
 * Mines keywords from one seed. run_keyword_miner starts one pool worker per listed source, and
 * each worker builds its own SourceRun. All SourceRuns share the job, the live page state, one
 * KeywordAdmission and one set of atomic request counters. The mine_ functions fetch through
 * SourceRun::get, which counts each request and turns a failed, refused or malformed answer into
 * empty text. Candidates go through offer or admit, each of which first passes a job checkpoint,
 * so a stop or pause lands between candidates. Bing, Zhidao and 360 share expand_suggestions,
 * while Sogou and the word library expand their own way. After the pool returns, the counters and
 * the admission size set the run's outcome; the export builders turn lists into CR LF text.
 */
#include "research/keyword_miner.h"

#include <chrono>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/pool.h"
#include "core/patterns/web_text.h"
#include "core/text/charset.h"
#include "research/keyword_sources.h"

namespace tessaly {

Text completion_text(MinerSource source) {
  // Both texts are built once, on the first call, and kept for the program's life.
  static const Text done = gbk("搜索完成");
  static const Text so360_done = gbk("Corvane站群提示您:已经挖掘完成了。");
  return source == MinerSource::So360 ? so360_done : done;
}

Text miner_help_url(MinerHelp topic) {
  const char* path = topic == MinerHelp::OptimizationIndex ? "/help/keyword-index.html"
                     : topic == MinerHelp::Competition     ? "/help/keyword-competition.html"
                                                           : "/help/search-volume.html";
  return endpoint_base("MINER_HELP") + path;
}

void MinerLive::set_seed_box(Text seed) {
  std::lock_guard lock(mutex_);
  // The seed is text, not an atomic, so the window thread's writes and the workers' reads go
  // through mutex_.
  seed_ = std::move(seed);
}

Text MinerLive::seed_box() const {
  std::lock_guard lock(mutex_);
  return seed_;
}

bool contains_seed(std::string_view text, std::string_view seed) {
  // An empty seed matches every text, so "必需包含关键词" with an empty seed box lets every candidate
  // through.
  return seed.empty() || find_text(text, seed) != kNotFound;
}

KeywordAdmission::KeywordAdmission(const MinerLive& live, std::function<void()> on_pending)
    : live_(live), on_pending_(std::move(on_pending)) {}

bool KeywordAdmission::offer(const Text& candidate) {
  // The seed box is read at the moment of the offer, so a seed edited mid-run changes the test for
  // later candidates.
  if (live_.must_contain() && !contains_seed(candidate, live_.seed_box())) return false;
  return admit(candidate);
}

bool KeywordAdmission::admit(const Text& keyword) {
  // An empty keyword (a Taobao item that was nothing but markup) is no keyword.
  if (keyword.empty()) return false;
  bool announce = false;
  {
    std::lock_guard lock(mutex_);
    // The key is lower-cased, so "SEO" and "seo" count as one; the first spelling to arrive is the
    // one listed.
    if (!seen_.insert(to_lower(keyword)).second) return false;
    pending_.push_back(keyword);
    // std::exchange returns the old flag, so only the first admission after a take announces.
    // Example: three admissions before the window takes them give one on_pending call.
    announce = !std::exchange(announced_, true);
  }
  // The callback runs after the lock is released, so it may call take_pending on the same thread
  // without locking the non-recursive mutex twice.
  if (announce && on_pending_) on_pending_();
  return true;
}

TextList KeywordAdmission::take_pending() {
  std::lock_guard lock(mutex_);
  // Clearing the flag makes the next admission announce a new batch.
  announced_ = false;
  return std::exchange(pending_, {});
}

size_t KeywordAdmission::admitted() const {
  std::lock_guard lock(mutex_);
  // seen_ is never emptied here, so the count covers every keyword this object has admitted.
  return seen_.size();
}

void expand_suggestions(const Text& seed, const std::function<TextList(const Text&)>& fetch,
                        const MinerLive& live, const std::function<void(const Text&)>& offer) {
  // has_seed reads the seed box again at each test.
  auto has_seed = [&live](const Text& word) { return contains_seed(word, live.seed_box()); };
  for (const Text& k1 : fetch(seed)) {
    // Only level 1 depends on the tick. Example: seed "shoe" with the box unticked offers and
    // expands "boots", but drops its suggestion "boots sale" because it lacks "shoe".
    if (live.must_contain() && !has_seed(k1)) continue;
    offer(k1);
    for (const Text& k2 : fetch(k1)) {
      if (!has_seed(k2)) continue;
      offer(k2);
      for (const Text& k3 : fetch(k2))
        if (has_seed(k3)) offer(k3);
    }
  }
}

namespace {

// One source's view of the run: its requests (counted), its offers (each a checkpoint of the job)
// and its memory of the answers it already has.
class SourceRun {
 public:
  struct Counters {
    // These are shared by every source's SourceRun, hence atomic.
    std::atomic<long long> requests{0}, failed{0}, rate_limited{0};
  };

  SourceRun(Job& job, const MinerLive& live, KeywordAdmission& admission, bool remember, Counters& counters)
      : job_(job), live_(live), admission_(admission), remember_(remember), counters_(counters) {}

  const MinerLive& live() const { return live_; }

  // A failed or refused answer reads as no answer: it is counted, never read for keywords. So is
  // a reply that is no answer at all: every page, JSON or script answer of the services holds a
  // "<", "(" or ":" (bytes that are never the second byte of a GBK character); stray bytes don't.
  Text get(const std::string& url) {
    ++counters_.requests;
    // The job goes with the request, so a stop or pause also reaches a request in flight.
    HttpResponse response = http_request(url, {.job = &job_});
    switch (request_outcome(response)) {
      case RequestOutcome::Answered:
        if (response.body.find_first_of("<(:") != Text::npos) return std::move(response.body);
        ++counters_.failed;
        return {};
      case RequestOutcome::Failed:
        ++counters_.failed;
        return {};
      case RequestOutcome::RateLimited:
        ++counters_.rate_limited;
        return {};
    }
    // Reached only for a value outside the three outcomes; it is treated like no answer but is not
    // counted.
    return {};
  }
  void offer(const Text& keyword) {
    // The checkpoint comes before the offer, so after a stop no further candidate of this source
    // reaches the admission.
    job_.checkpoint();
    admission_.offer(keyword);
  }
  void admit(const Text& keyword) {
    job_.checkpoint();
    admission_.admit(keyword);
  }
  // fetch() once per key and run; later asks for the key get the same answer.
  TextList remembered(const Text& key, const std::function<TextList()>& fetch) {
    if (!remember_) return fetch();
    // answers_ belongs to one SourceRun, and each source has its own, so answers are not shared
    // between sources and end with the source.
    if (auto it = answers_.find(key); it != answers_.end()) return it->second;
    TextList answer = fetch();
    // An empty answer is remembered too, so a failed fetch for a key is not sent again in this
    // run.
    answers_.emplace(key, answer);
    return answer;
  }

 private:
  Job& job_;
  const MinerLive& live_;
  KeywordAdmission& admission_;
  bool remember_;
  Counters& counters_;
  std::unordered_map<Text, TextList> answers_;
};

// Whole seconds since the epoch, as std::time returns them.
long long unix_seconds() { return static_cast<long long>(std::time(nullptr)); }

void mine_word_library(SourceRun& run, const Text& seed, const MinerEvents& events) {
  // Each source tests its tick once, at its start; unticking a source that is already running does
  // not end it.
  if (!run.live().ticked(MinerSource::WordLibrary)) return;
  // This source searches the seed taken when the run started, not the live seed box the other
  // sources read.
  TextList entries = wordlib_entries(run.get(wordlib_search_url(seed)));
  if (entries.empty() && events.word_library_empty) events.word_library_empty();
  for (const Text& entry : entries) {
    Text value1, value5;
    if (!wordlib_entry_values(entry, value1, value5)) continue;  // no value 5: nothing to ask for
    // The key joins the two values with a newline, so pairs such as ("a","bc") and ("ab","c") stay
    // apart.
    TextList words = run.remembered(value1 + "\n" + value5, [&] {
      return wordlib_keywords(run.get(wordlib_data_url(value1, value5, unix_time_text())));
    });
    for (const Text& word : words) run.offer(word);
  }
}

void mine_taobao(SourceRun& run) {
  if (!run.live().ticked(MinerSource::Taobao)) return;
  // The seed test is made on the raw item before taobao_keyword cuts it; admit then skips offer's
  // own seed test.
  auto take = [&run](const TextList& items, std::string_view cut) {
    for (const Text& item : items) {
      if (run.live().must_contain() && !contains_seed(item, run.live().seed_box())) continue;
      run.admit(taobao_keyword(item, cut));
    }
  };
  // Two services are asked in turn, each with the seed box as it is at that request.
  take(kandianbao_items(run.get(kandianbao_url(run.live().seed_box()))), kKandianbaoCut);
  take(taobao_items(
           run.get(taobao_suggest_url(run.live().seed_box(), unix_time_text(), taobao_random_digits()))),
       kTaobaoCut);
}

void mine_sogou(SourceRun& run) {
  if (!run.live().ticked(MinerSource::Sogou)) return;
  auto hints = [&run](const Text& word) {
    return run.remembered(word, [&] {
      // Each hint fetch costs two requests: a search that yields the uuid, then the hint request
      // that uses it.
      std::string uuid = sogou_uuid(run.get(sogou_search_url(word)));
      long long now = unix_seconds();
      return sogou_hints(
          run.get(sogou_hint_url(word, days_before_text(now, 31), days_before_text(now, 1), uuid)));
    });
  };
  // Sogou goes two levels deep, both from the live seed box, with no seed test of its own beyond
  // offer's.
  TextList first = hints(run.live().seed_box());
  for (const Text& t : first) run.offer(t);
  // Every level-1 hint is expanded, also those the admission dropped.
  for (const Text& t : first)
    for (const Text& hint : hints(t)) run.offer(hint);
}

void expand(SourceRun& run, const std::function<TextList(const Text&)>& fetch) {
  expand_suggestions(
      run.live().seed_box(),
      [&run, &fetch](const Text& word) { return run.remembered(word, [&] { return fetch(word); }); },
      run.live(), [&run](const Text& word) { run.offer(word); });
}

void mine_bing(SourceRun& run) {
  if (!run.live().ticked(MinerSource::Bing)) return;
  // The home page's ig value is fetched once and reused for every suggestion request of this
  // source.
  std::string ig = bing_ig(run.get(bing_home_url()));
  expand(run, [&](const Text& word) { return bing_suggestions(run.get(bing_suggest_url(word, ig))); });
}

void mine_zhidao(SourceRun& run) {
  if (!run.live().ticked(MinerSource::Zhidao)) return;
  expand(run, [&](const Text& word) {
    return zhidao_suggestions(run.get(zhidao_suggest_url(word, unix_time_text())));
  });
}

void mine_so360(SourceRun& run) {
  if (!run.live().ticked(MinerSource::So360)) return;
  expand(run, [&](const Text& word) { return so360_suggestions(run.get(so360_suggest_url(word))); });
}

void mine(MinerSource source, SourceRun& run, const MinerRunOptions& options, const MinerEvents& events) {
  switch (source) {
    case MinerSource::WordLibrary:
      // Only the word library needs the start-time seed and the events; the other sources read
      // everything from the SourceRun.
      return mine_word_library(run, options.seed, events);
    case MinerSource::Taobao:
      return mine_taobao(run);
    case MinerSource::Sogou:
      return mine_sogou(run);
    case MinerSource::Bing:
      return mine_bing(run);
    case MinerSource::Zhidao:
      return mine_zhidao(run);
    case MinerSource::So360:
      return mine_so360(run);
  }
}

}  // namespace

MinerRunResult run_keyword_miner(Job& job, const MinerRunOptions& options, const MinerLive& live,
                                 KeywordAdmission& admission, const MinerEvents& events) {
  MinerRunResult result;
  const int n = static_cast<int>(options.sources.size());
  if (n == 0) {
    // Nothing to run: the run lasts until it is stopped.
    while (true) job.sleep_for(std::chrono::hours(1));
  }
  // The counters and end_mutex live on this stack; the workers may use them because run_pooled
  // returns only after every worker ends.
  SourceRun::Counters counters;
  std::mutex end_mutex;
  PoolPlan plan;
  plan.rows = n;
  plan.limit = [n] { return n; };  // every source on a worker of its own, all at once
  PoolWork work;
  work.work = [&](int row, int) {
    MinerSource source = options.sources[static_cast<size_t>(row)];
    // A SourceRun per worker keeps answers_ unlocked, since no other thread touches it.
    SourceRun run(job, live, admission, options.remember_answers, counters);
    mine(source, run, options, events);
    std::lock_guard lock(end_mutex);
    // Each worker writes last when it ends, under the lock, so the source to end last wins.
    result.last = source;
  };
  if (events.sources_ended)
    work.progress = [&events](const Progress& ended) {
      // The report counts out of kMinerSourceCount, not n. Example: with two sources ticked, the
      // reports reach 2/6.
      events.sources_ended({ended.done, kMinerSourceCount});
    };
  run_pooled(job, plan, work);
  // Set whenever at least one source was given, since the no-source case never gets here.
  result.any_source = true;
  result.requests = counters.requests.load();
  result.failed_requests = counters.failed.load();
  result.rate_limited_requests = counters.rate_limited.load();
  // Rate limiting ranks above failure, and failure above results. Example: one refused request
  // among 40, with 100 keywords admitted, gives RateLimited.
  result.outcome = result.rate_limited_requests > 0 ? ItemOutcome::RateLimited
                   : result.failed_requests > 0     ? ItemOutcome::Failed
                   : admission.admitted() > 0       ? ItemOutcome::Result
                                                    : ItemOutcome::Empty;
  return result;
}

OutcomeCounts MinerRunResult::unanswered() const {
  OutcomeCounts counts;
  counts.failed = static_cast<int>(failed_requests);
  counts.rate_limited = static_cast<int>(rate_limited_requests);
  return counts;
}

Text miner_text_export(const TextList& keywords, const ProgressReport& progress) {
  // The raw progress is wrapped so that it is called only when the whole percentage moves on;
  // report may be empty.
  const ProgressReport report = percent_steps(progress);
  const long long n = static_cast<long long>(keywords.size());
  Text text;
  for (long long i = 0; i < n; ++i) {
    // Rows are reported from 1, so the last report is n of n.
    if (report) report({i + 1, n});
    text += keywords[static_cast<size_t>(i)];
    text += "\r\n";
  }
  return text;
}

Text miner_table_export(const TextList& titles, const std::vector<TextList>& rows,
                        const ProgressReport& progress) {
  const ProgressReport report = percent_steps(progress);
  const long long n = static_cast<long long>(rows.size());
  Text table;
  // Every title is followed by a tab, the last one too. Example: titles A and B give "A\tB\t\r\n";
  // with no rows the table is only this line.
  for (const Text& title : titles) {
    table += title;
    table += '\t';
  }
  table += "\r\n";
  for (long long i = 0; i < n; ++i) {
    if (report) report({i + 1, n});
    for (const Text& cell : rows[static_cast<size_t>(i)]) {
      table += cell;
      table += '\t';
    }
    table += "\r\n";
  }
  return table;
}

}  // namespace tessaly
