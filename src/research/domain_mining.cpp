/*
 * Reads, for each domain, the keyword rows of its rank pages and reports them to a
 * DomainMiningSink. fetch_rank_page downloads one page, tells the sink about a failed request,
 * waits the configured pause and returns GBK text or an empty page. mine_domain_keywords drives
 * the per-domain loop in fixed-count or pager-driven mode, and folds every page's outcome into the
 * single outcome passed to domain_done. Row ids come from one atomic counter shared by all runs.
 */
#include "research/domain_mining.h"

#include <algorithm>
#include <atomic>

#include "core/http/endpoints.h"
#include "core/http/http.h"
#include "core/jobs/job.h"
#include "core/patterns/pattern_matcher.h"
#include "core/patterns/web_text.h"
#include "core/text/charset.h"

namespace tessaly {

const char* const kRankPageAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

namespace {

// Atomic, so ids stay distinct even when several workers take them at once.
std::atomic<long long> rank_row_id{0};

const char* const kPagerPattern = "<div class=\"page\">(.*?)</div>";
const char* const kPageLinkPattern = "position/\">(.*?)</a>";
// Group 1 is the row's address and group 2 its keyword. The pattern requires a CR LF between the
// cell and the link.
const char* const kKeywordRowPattern =
    "<td class=\"blue t_l word\">\r\n<a rel=\"nofollow\" target=\"_blank\" href=\"(.*?)\">(.*?)</a>";

struct RankPage {
  Text text;
  ItemOutcome outcome = ItemOutcome::Empty;  // Empty for a page answered (its rows decide), or its failure
};

// The Baidu-rank page text of a URL, after the configured pause; a failed or refused download (or
// one that is no page) is told to the sink and reads as an empty page.
RankPage fetch_rank_page(Job& job, const std::string& url, const std::function<int()>& delay_ms, int position,
                         DomainMiningSink& sink) {
  HttpResponse response = http_download(url, kRankPageAgent, &job);
  RequestOutcome request = page_outcome(response);
  if (request != RequestOutcome::Answered) sink.request_problem(position, request, page_problem(response));
  // The pause follows failed requests as well. A missing delay function means no pause, and
  // delay_ms is read again for every page.
  job.sleep_for(std::chrono::milliseconds(delay_ms ? delay_ms() : 0));
  // A failed page has empty text, so it yields no pager links and no rows.
  if (request != RequestOutcome::Answered) return {{}, item_outcome(request, false)};
  return {rank_page_text(response.body), ItemOutcome::Empty};
}

}  // namespace

Text rank_page_url(const Text& domain, int page) {
  std::string base = endpoint_base("AIZHAN_BAIDURANK") + "/baidu/" + domain + "/";
  // For example, domain "a.com" with page 2 ends in "/baidu/a.com/2/position/". Negative pages
  // also give the unnumbered first page.
  return page <= 0 ? base + "position/" : base + std::to_string(page) + "/position/";
}

Text rank_page_text(const Bytes& body) {
  static const std::string replacement = gbk("替换");
  Text converted = convert_charset(body, "UTF-8", "GBK");
  Text out;
  out.reserve(converted.size());
  for (char c : converted) {
    // Each such byte becomes the whole replacement string, so the output can outgrow the reserved
    // size.
    if (c == '\0' || c == '\x1A')
      out += replacement;
    else
      out.push_back(c);
  }
  return out;
}

int rank_pager_links(const Text& page) {
  PatternMatcher matcher;
  matcher.search(kPagerPattern, page);
  // Links are counted only inside the first pager block. A page without a pager searches an empty
  // text.
  Text pager = matcher.group_text(1, 1);
  matcher.search(kPageLinkPattern, pager);
  return matcher.match_count();
}

std::vector<RankRow> read_rank_rows(const Text& page, const Text& volume_base) {
  PatternMatcher rows, volumes;
  rows.search(kKeywordRowPattern, page);
  volumes.search("<a target=\"_blank\" class=\"zhishu\" href=\"" + volume_base + ".*?/\">(.*?)</a>", page);
  std::vector<RankRow> out;
  out.reserve(static_cast<size_t>(rows.match_count()));
  // Rows and volume links are paired by match index k. A row past the last volume match gets an
  // empty volume.
  for (int k = 1; k <= rows.match_count(); ++k)
    out.push_back({clean_remote_text(rows.group_text(k, 2)), clean_remote_text(rows.group_text(k, 1)),
                   clean_remote_text(volumes.group_text(k, 1))});
  return out;
}

bool is_web_url(std::string_view url) {
  size_t scheme = 0;
  for (std::string_view prefix : {"http://", "https://"})
    if (url.size() > prefix.size() && to_lower(url.substr(0, prefix.size())) == prefix)
      scheme = prefix.size();
  if (scheme == 0) return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\x7F') return false;
  return url.find_first_of("/?#", scheme) != scheme;
}

// Pre-increment, so the first id handed out is 1.
long long next_rank_row_id() { return ++rank_row_id; }

void mine_domain_keywords(Job& job, const DomainMiningOptions& options, DomainMiningSink& sink) {
  const std::string volume_base = endpoint_base("AIZHAN_KEYWORDS") + "/";
  // Shared with read_rows and reset for each domain. A page with rows counts as Result; a page
  // without rows contributes its own outcome.
  ItemOutcome outcome = ItemOutcome::Empty;  // of the current domain's pages so far
  auto read_rows = [&](const RankPage& page) {
    std::vector<std::pair<long long, RankRow>> found;
    for (RankRow& row : read_rank_rows(page.text, volume_base))
      found.emplace_back(next_rank_row_id(), std::move(row));
    outcome = combined_outcome(outcome, found.empty() ? page.outcome : ItemOutcome::Result);
    if (!found.empty()) sink.rows_found(found);
  };
  for (size_t k = 0; k < options.domains.size(); ++k) {
    const Text& domain = options.domains[k];
    const int position = static_cast<int>(k) + 1;
    sink.domain_started(position, domain);
    outcome = ItemOutcome::Empty;
    auto fetch = [&](int page) {
      return fetch_rank_page(job, rank_page_url(domain, page), options.delay_ms, position, sink);
    };
    if (options.all_pages) {
      RankPage first = fetch(0);
      const int links = rank_pager_links(first.text);
      // For example, max_pages 3 with 10 links gives 2 followed pages, reported as 11 announced
      // and 3 read. With max_pages 100 and 5 links, all 5 are followed.
      const int followed = std::clamp(options.max_pages - 1, 0, links);
      if (followed < links) sink.pages_capped(position, links + 1LL, followed + 1);
      read_rows(first);
      // The numbered pages fetched are 2 to followed+1, since page 0 stood for the first.
      for (int p = 1; p <= followed; ++p) read_rows(fetch(p + 1));
    } else {
      // Read once per domain. Without the function no page is fetched, and the domain still ends
      // as Empty.
      int pages = options.page_count ? options.page_count() : 0;
      for (int p = 1; p <= pages; ++p) read_rows(fetch(p));
    }
    sink.domain_done(position, outcome);
    job.checkpoint();
  }
}

}  // namespace tessaly
