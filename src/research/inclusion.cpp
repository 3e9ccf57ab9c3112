/*
 * Builds four search URLs per domain (total, last day, last week and quoted mentions), downloads
 * each result page, and extracts the count with a GBK pattern. Each count is reported to the sink
 * with an outcome. run_inclusion_query issues the queries in a fixed order, pausing after each
 * one. The export functions turn filled rows into numbered, labelled CR LF lines.
 */
#include "research/inclusion.h"

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "core/patterns/web_text.h"
#include "core/text/charset.h"

namespace tessaly {

Text inclusion_query_url(const Text& domain, InclusionQuery query) {
  std::string base = endpoint_base("BAIDU_WEB_SEARCH") + "/s?wd=";
  switch (query) {
    case InclusionQuery::Total:
      // For example, "a.com" becomes the percent-encoded UTF-8 form of "site:a.com". Day and Week
      // add lm=1 and lm=7 after pn=0.
      return base + url_encode("site:" + domain, {.keep_safe = true, .utf8 = true});
    case InclusionQuery::Day:
      return base + url_encode("site:" + domain, {.keep_safe = true, .utf8 = true}) + "&pn=0&lm=1";
    case InclusionQuery::Week:
      return base + url_encode("site:" + domain, {.keep_safe = true, .utf8 = true}) + "&pn=0&lm=7";
    case InclusionQuery::Links:
      return base + "\"" + domain + "\"";
  }
  // Reached only by a value outside the four enumerators.
  return base;
}

Text inclusion_count(PatternMatcher& matcher, const Text& page, InclusionQuery query) {
  static const std::string site_pattern = gbk("找到相关结果数(.*?)个");
  static const std::string links_pattern = gbk("找到相关结果(.*?)个");
  // The Links pattern lacks "数", so it matches the other result-count wording.
  matcher.search(query == InclusionQuery::Links ? links_pattern : site_pattern, page);
  return clean_remote_text(matcher.group_text(1, 1));
}

void run_inclusion_query(Job& job, const InclusionOptions& options, InclusionSink& sink) {
  PatternMatcher matcher;
  matcher.stop_with(job);
  const int n = static_cast<int>(options.domains.size());
  for (int i = 1; i <= n; ++i) {
    const Text& domain = options.domains[static_cast<size_t>(i - 1)];
    sink.row_started(i, domain);
    const InclusionQuery queries[] = {InclusionQuery::Total, InclusionQuery::Day, InclusionQuery::Week,
                                      InclusionQuery::Links};
    for (InclusionQuery q : queries) {
      // Total 1 to Links 4 become columns 2 to 5, the numbering the sink expects.
      const int column = static_cast<int>(q) + 1;
      HttpResponse response = http_request(inclusion_query_url(domain, q), {.job = &job});
      // A reply that is no results page says nothing by a missing count.
      RequestOutcome request = page_outcome(response);
      if (request != RequestOutcome::Answered)
        sink.request_problem(i, column, request, page_problem(response));
      Text count = request == RequestOutcome::Answered ? inclusion_count(matcher, response.body, q) : Text();
      // A non-empty count means Result, an answered page without one means Empty, and a failed
      // request keeps its failure kind.
      ItemOutcome outcome = item_outcome(request, !count.empty());
      sink.count_found(i, column,
                       outcome == ItemOutcome::Result  ? count
                       : outcome == ItemOutcome::Empty ? Text("0")
                                                       : failure_text(outcome),
                       outcome);
      // Links is the last query, so the longer domain wait follows it and the short wait follows
      // the other three.
      job.sleep_for(std::chrono::milliseconds(q == InclusionQuery::Links ? options.domain_wait_ms
                                                                         : options.query_wait_ms));
    }
  }
}

Text inclusion_export_line(int position, const InclusionRow& row) {
  static const std::string domain_label = gbk("---域名：");
  static const std::string total_label = gbk("---总收录：");
  static const std::string day_label = gbk("---24小时收录：");
  static const std::string week_label = gbk("---一周收录：");
  static const std::string links_label = gbk("---百度反链：");
  // For example, position 3 starts "3---域名：" followed by the domain, with each count after its
  // label.
  return to_text(position) + domain_label + row.domain + total_label + row.total + day_label + row.day +
         week_label + row.week + links_label + row.links;
}

// No rows give an empty text, and every line, the last one included, ends in CR LF.
Text inclusion_export_text(const std::vector<InclusionRow>& rows) {
  Text out;
  for (size_t r = 0; r < rows.size(); ++r)
    out += inclusion_export_line(static_cast<int>(r) + 1, rows[r]) + "\r\n";
  return out;
}

}  // namespace tessaly
