/*
 * Builds the result-page URLs of the two collection sources, pulls pager links and keyword items
 * out of their HTML with match patterns, and drives the per-seed loop. run_collection fetches page
 * 0 to count pages, then pages 1 to N, passing each page's joined items to the sink and folding
 * failed requests and found items into one outcome per seed. A single PatternMatcher is reused for
 * every search, so each collection_page_count or collection_items call replaces the matches of the
 * call before.
 */
#include "research/collection.h"

#include <algorithm>

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "core/text/charset.h"

namespace tessaly {
namespace {

// Every byte of the UTF-8 form as %XX, letters and digits included.
std::string encoded(const Text& seed) { return url_encode(seed, {.utf8 = true}); }

// Only the number of matches of the pager pattern is used, never its captured group.
const std::string& pager_pattern(CollectionSource source) {
  static const std::string wordlib = "<a class=\"link \".*?\">(.*?)</a>";
  static const std::string aizhan = "&nbsp;<a href=\"/.*?/\">(.*?)</a>";
  return source == CollectionSource::Wordlib ? wordlib : aizhan;
}

// Group 1 is the keyword: for Wordlib the first quoted argument of a getdata call, for Aizhan a
// link's text, which may still hold font tags.
const std::string& item_pattern(CollectionSource source) {
  static const std::string wordlib = "getdata\\(this,'(.*?)'";
  static const std::string aizhan = "rel=\"nofollow\">(.*?)</a></td>";
  return source == CollectionSource::Wordlib ? wordlib : aizhan;
}

}  // namespace

Utf8 wordlib_home_url() { return endpoint_base("WORDLIB_HOME") + "/"; }

Utf8 aizhan_login_url() { return endpoint_base("AIZHAN_LOGIN") + "/login.php"; }

Text collection_url(CollectionSource source, const Text& seed, int page) {
  if (source == CollectionSource::Wordlib) {
    std::string url = endpoint_base("WORDLIB_SEARCH") + "/s?wd=" + encoded(seed) + "&citype=0";
    // Page 0 leaves the page parameter off. Example: page 2 of a Wordlib seed ends in
    // "&citype=0&p=2"; page 3 of an Aizhan seed ends in "/<encoded seed>/3/".
    return page > 0 ? url + "&p=" + std::to_string(page) : url;
  }
  std::string url = endpoint_base("AIZHAN_KEYWORDS") + "/" + encoded(seed) + "/";
  return page > 0 ? url + std::to_string(page) + "/" : url;
}

int collection_page_count(CollectionSource source, PatternMatcher& matcher, const Text& first_page) {
  matcher.search(pager_pattern(source), first_page);
  // Example: 3 pager links give 4 pages; 6 links give 7, cut to 4 for Wordlib. A failed first page
  // reads as empty, so zero matches still give one page.
  int pages = matcher.match_count() + 1;
  return source == CollectionSource::Wordlib ? std::min(pages, 4) : pages;
}

TextList collection_items(CollectionSource source, PatternMatcher& matcher, const Text& page) {
  matcher.search(item_pattern(source), page);
  TextList items;
  // Match indices run from 1 to match_count, and the keyword is group 1 of each match.
  for (int i = 1; i <= matcher.match_count(); ++i) {
    Text item = matcher.group_text(i, 1);
    if (source == CollectionSource::Aizhan)
      item = replace_text(replace_text(item, "<font color=\"#FF0000\">", "", 1, kAll, true), "</font>", "", 1,
                          kAll, true);
    items.push_back(std::move(item));
  }
  return items;
}

void run_collection(Job& job, const CollectionOptions& options, CollectionSink& sink) {
  PatternMatcher matcher;
  for (size_t k = 0; k < options.seeds.size(); ++k) {
    const Text& seed = options.seeds[k];
    const int position = static_cast<int>(k) + 1;
    // Starts as Empty; combined_outcome folds in each failed page and each page with items, giving
    // the seed-level outcome the sink's seed_done receives.
    ItemOutcome outcome = ItemOutcome::Empty;
    // A page that did not come back reads as an empty one (one page, no keywords).
    auto fetch = [&](int page) -> Text {
      HttpResponse response = http_request(collection_url(options.source, seed, page), {.job = &job});
      RequestOutcome request = page_outcome(response);
      if (request == RequestOutcome::Answered) return std::move(response.body);
      sink.page_problem(position, request, page_problem(response));
      outcome = combined_outcome(outcome, item_outcome(request, false));
      return {};
    };
    // The first page is read twice: once to count the pages, once as page 1.
    int pages = collection_page_count(options.source, matcher, fetch(0));
    // Every page up to the count is requested, even when page 0 failed and the count fell back to
    // one.
    for (int n = 1; n <= pages; ++n) {
      Text lines;
      for (const Text& item : collection_items(options.source, matcher, fetch(n))) lines += item + "\r\n";
      // A page with no items, including one that failed and came back empty, sends nothing to the
      // sink and leaves the outcome as it was.
      if (!lines.empty()) {
        outcome = combined_outcome(outcome, ItemOutcome::Result);
        sink.lines(lines);
      }
      // The wait follows every numbered page, failed ones and a seed's last page included;
      // fetch(0) has none, so it and fetch(1) go out back to back.
      job.sleep_for(std::chrono::milliseconds(options.page_wait_ms));
    }
    sink.seed_done(position, outcome);
    // A checkpoint after each seed lets the job stop between seeds as well as inside requests and
    // waits.
    job.checkpoint();
  }
}

Text collection_closing_message(CollectionSource source, int lines, const OutcomeCounts& failed_pages) {
  static const Text wordlib = gbk("采集方式为词库网采集：一共采集了");
  static const Text aizhan = gbk("采集方式为爱站网采集：一共采集了");
  static const Text tail = gbk("条数据");
  // Example: Wordlib with 120 lines and no failed pages gives the Wordlib lead-in, 120 and the
  // tail, with failures_tail adding nothing.
  return (source == CollectionSource::Wordlib ? wordlib : aizhan) + to_text(lines) + tail +
         failures_tail(failed_pages, CountUnit::Pages);
}

}  // namespace tessaly
