/*
 * Checks, per keyword, whether a search results page carries the withheld-results notice, runs
 * those checks over pooled workers, and later filters a list's rows by the status texts the checks
 * left. check_keyword_banned fetches one page and maps it to a status through banned_page_status;
 * run_banned_check spreads that over the rows, counting outcomes and handing each check to the
 * sink; filter_normal_keywords and banned_filter_label read the statuses back as plain text, so
 * they rely on exact equality with banned_status_normal() and the failure texts.
 */
#include "research/banned_filter.h"

#include <mutex>

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/pool.h"
#include "core/text/charset.h"

namespace tessaly {
namespace {

const char* const kNotice = "根据相关法律法规和政策，部分搜索结果未予显示";

}  // namespace

const Text& banned_status_normal() {
  static const Text text = gbk("正常关键词");
  return text;
}

const Text& banned_status_censored() {
  // The censored status adds a final "。" that the page test in banned_page_status leaves out, so a
  // page matches whether or not it has one.
  static const Text text = gbk(std::string(kNotice) + "。");
  return text;
}

Text banned_search_url(const Text& keyword) {
  return endpoint_base("BAIDU_WEB_SEARCH") +
         "/s?wd=" + url_encode(keyword, {.keep_safe = true, .utf8 = true});
}

Text banned_page_status(const Text& page) {
  static const Text notice = gbk(kNotice);
  return find_text(page, notice) != kNotFound ? banned_status_censored() : banned_status_normal();
}

BannedCheck check_keyword_banned(Job& job, const Text& keyword) {
  HttpResponse response = http_request(banned_search_url(keyword), {.job = &job});
  BannedCheck check;
  // A reply that is no results page says nothing by the notice's absence.
  check.outcome = item_outcome(page_outcome(response), true);
  if (check.outcome == ItemOutcome::Result) {
    check.status = banned_page_status(response.body);
    return check;
  }
  check.status = failure_text(check.outcome);
  check.problem = page_problem(response);
  return check;
}

BannedRunResult run_banned_check(Job& job, const BannedCheckOptions& options, BannedCheckSink& sink) {
  BannedRunResult result;
  // Guards only result.counts; keyword_checked is called from several workers at once, so the sink
  // does its own locking.
  std::mutex counts_mutex;
  PoolPlan plan{.rows = static_cast<int>(options.keywords.size()), .limit = options.threads};
  PoolWork work{.announce = [&](int row, int worker) { sink.check_started(row, worker); },
                .work =
                    [&](int row, int) {
                      const Text& keyword = options.keywords[static_cast<size_t>(row)];
                      BannedCheck check = check_keyword_banned(job, keyword);
                      {
                        std::lock_guard lock(counts_mutex);
                        result.counts.add(check.outcome);
                      }
                      sink.keyword_checked(row, keyword, check);
                    },
                .progress = {}};
  // Only the pool's complete flag is taken from the run; after a wind-down the counts cover just
  // the keywords whose check finished.
  result.complete = run_pooled(job, plan, work).complete;
  return result;
}

// A row without a status (statuses shorter than keywords) counts only toward rows, as do censored
// rows. Example: keywords {a, b, c} with statuses {normal, censored} give rows 3, normal 1,
// keywords "a\r\n".
BannedFilterResult filter_normal_keywords(const TextList& keywords, const TextList& statuses) {
  BannedFilterResult result;
  result.rows = static_cast<int>(keywords.size());
  for (size_t i = 0; i < keywords.size(); ++i) {
    const Text& status = i < statuses.size() ? statuses[i] : Text();
    if (status == banned_status_normal()) {
      result.keywords += keywords[i] + "\r\n";
      ++result.normal;
    } else if (status == query_failed_text()) {
      ++result.failed;
    } else if (status == rate_limited_text()) {
      ++result.rate_limited;
    }
  }
  return result;
}

Text banned_filter_label(const BannedFilterResult& result) {
  // Example: rows 5, normal 3, failed 1 and rate_limited 0 give the base label with 5 and 3, plus
  // only the failed tail with 1.
  Text label = gbk("一共有") + to_text(result.rows) + gbk("关键词，替换完毕还有") + to_text(result.normal) +
               gbk("个词");
  if (result.failed > 0) label += gbk("，查询失败") + to_text(result.failed) + gbk("个");
  if (result.rate_limited > 0) label += gbk("，频率受限") + to_text(result.rate_limited) + gbk("个");
  return label;
}

}  // namespace tessaly
