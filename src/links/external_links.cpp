/*
 * Drives the external link tool. The domain list and the URL templates live as files in a folder
 * of the program's path. For each request, a random domain is put into a template, and the page is
 * fetched and tested for "title". run_link_passes feeds every template row to pooled workers pass
 * after pass. Each worker reports through the sink and counts into the shared totals.
 */
#include "links/external_links.h"

#include "core/http/http.h"
#include "core/jobs/pool.h"
#include "core/patterns/random.h"
#include "core/patterns/web_text.h"
#include "core/text/charset.h"
#include "core/text/files.h"

namespace tessaly {
namespace {

const char* const kFolder = "超级外链工具配置";

}  // namespace

Utf8 domain_file() { return program_path({kFolder, "域名.txt"}); }

Utf8 template_file() { return program_path({kFolder, "url.txt"}); }

Utf8 link_folder() { return program_path({kFolder}); }

bool ensure_link_files() { return ensure_empty_files(link_folder(), {"url.txt", "域名.txt"}); }

Text load_domain_text() { return to_text_bytes(read_line_file(domain_file())); }

TextList load_templates() { return split_lines(to_text_bytes(read_line_file(template_file()))); }

bool save_domain_text(std::string_view text) {
  const std::string folder = link_folder();
  if (!file_exists(folder)) make_dir(folder);
  return replace_file(domain_file(), text);
}

Text link_url(std::string_view url_template, std::string_view domain) {
  return replace_text(url_template, "{$url}", domain, 1, kAll, true);
}

Text pick_domain(const TextList& domains) {
  if (domains.empty()) return {};
  // Reseeded before each pick.
  reseed_random();
  const int n = static_cast<int>(domains.size());
  constexpr int kRange = 32768;  // random_int draws at most this many values above its minimum
  // For n = 3, random_int(1, 3) gives 1 to 3, which becomes index 0 to 2.
  if (n <= kRange) return domains[static_cast<size_t>(random_int(1, n) - 1)];
  // A longer list needs two draws, or the domains past the range would never be drawn.
  long long wide = static_cast<long long>(random_int(0, kRange - 1)) * kRange + random_int(0, kRange - 1);
  // wide spans 0 to 1,073,741,823, so for n = 50,000 every index can be drawn.
  return domains[static_cast<size_t>(wide % n)];
}

bool link_succeeded(std::string_view page) { return find_text(page, "title") != kNotFound; }

Text totals_text(long long successes, long long failures) {
  return gbk("成功：") + to_text(successes) + gbk("个，失败：") + to_text(failures) + gbk("个");
}

LinkResult request_link(Job& job, std::string_view url_template, const TextList& domains,
                        LinkTotals& totals) {
  LinkResult result;
  // With no domains, pick_domain gives empty text, so "{$url}" is removed from the address.
  HttpResponse response = session_request(link_url(url_template, pick_domain(domains)), {.job = &job});
  // The preview shows the page in its own charset (declared, else detected), as the access test does.
  result.page = web_page_text(response.body, response.head);
  // Returns before the counting, so a rate-limited request is neither a success nor a failure.
  if (response.rate_limited) {
    result.outcome = ItemOutcome::RateLimited;
    return result;
  }
  const bool success = link_succeeded(result.page);
  result.outcome = success ? ItemOutcome::Result : ItemOutcome::Failed;
  // The totals are atomic, so workers running at once each count exactly once.
  ++(success ? totals.successes : totals.failures);
  return result;
}

void run_link_passes(Job& job, const LinkPassOptions& options, LinkPassSink& sink) {
  // One row per template; repeat starts a new pass after the last row, and the threads function is
  // asked again as the run goes.
  PoolPlan plan{.rows = static_cast<int>(options.templates.size()), .limit = options.threads, .repeat = true};
  PoolWork work{.announce = [&](int row, int worker) { sink.request_started(row, worker); },
                .work =
                    [&](int row, int) {
                      sink.requested(row, request_link(job, options.templates[static_cast<size_t>(row)],
                                                       options.domains, *options.totals));
                    },
                .progress = {}};
  run_pooled(job, plan, work);
}

}  // namespace tessaly
