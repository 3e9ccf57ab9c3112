#pragma once
// Banned-word filter: which keywords Baidu censors. A keyword's results page that carries
// Baidu's notice that some results are withheld under the law marks it as censored, a page
// without it as normal; a search that brought no page back could not be checked and says so
// (it is neither kept as normal nor marked as censored).
#include <functional>
#include <string>
#include <vector>

#include "core/http/http.h"
#include "core/text/text.h"

namespace tessaly {

// The "状态" texts of a checked row (GBK).
const Text& banned_status_normal();    // "正常关键词"
const Text& banned_status_censored();  // the notice with its final "。"
// A failed check's status is query_failed_text().

// The Baidu search of a keyword: "/s?wd=" + the keyword percent-encoded as UTF-8, letters,
// digits, "-" and "." kept.
Text banned_search_url(const Text& keyword);

// The status a results page gives: censored when it carries the notice (without its final
// "。"), normal otherwise.
Text banned_page_status(const Text& page);

struct BannedCheck {
  Text status;  // normal, censored, failed, or rate_limited_text() (refused to the end)
  // Result (normal or censored), Failed or RateLimited: a keyword has no empty answer.
  ItemOutcome outcome = ItemOutcome::Result;
  Text problem;  // why the search brought no page (English); "" when it brought one
};

// Searches the keyword and gives its status; failed when the request brought no page (it
// failed, or the server answered with an error status).
BannedCheck check_keyword_banned(Job& job, const Text& keyword);

struct BannedCheckOptions {
  TextList keywords;
  // How many keywords are checked at once; asked as the run goes, so a changed thread count
  // takes effect at the next check.
  std::function<int()> threads;
};

// What a run of checks reports, from its workers (several at once).
class BannedCheckSink {
 public:
  virtual ~BannedCheckSink() = default;
  // Worker `worker` (from 1) is about to check the keyword on `row` (from 0).
  virtual void check_started(int /*row*/, int /*worker*/) {}
  // The keyword on `row` is checked.
  virtual void keyword_checked(int row, const Text& keyword, const BannedCheck& check) = 0;
};

struct BannedRunResult {
  bool complete = false;  // every keyword was checked (not so after a wind-down)
  OutcomeCounts counts;   // the checked keywords by outcome
};

// Checks every keyword once, on up to options.threads() pooled workers of `job`. A wind-down
// lets the checks started finish and starts no more; a stop unwinds with JobStopped.
BannedRunResult run_banned_check(Job& job, const BannedCheckOptions& options, BannedCheckSink& sink);

struct BannedFilterResult {
  Text keywords;         // the normal keywords, each followed by CR LF
  int rows = 0;          // rows looked at
  int normal = 0;        // keywords kept
  int failed = 0;        // rows whose search failed
  int rate_limited = 0;  // rows the service kept refusing
};

// The filter over the list's rows: keywords[i] with statuses[i] (empty while not checked yet).
BannedFilterResult filter_normal_keywords(const TextList& keywords, const TextList& statuses);

// "一共有R关键词，替换完毕还有M个词", followed by "，查询失败F个" when some searches failed and
// "，频率受限L个" when the service refused some.
Text banned_filter_label(const BannedFilterResult& result);

}  // namespace tessaly
