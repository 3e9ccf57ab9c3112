// Search-engine research on the command line: inclusion counts, the banned-word check, the
// keywords a domain ranks for, keyword mining from the suggestion services, and the active URL
// push.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "cli/command.h"
#include "core/text/charset.h"
#include "monitor/recording.h"
#include "research/banned_filter.h"
#include "research/domain_mining.h"
#include "research/inclusion.h"
#include "research/keyword_miner.h"
#include "research/url_push.h"

namespace tessaly::cli {
namespace {

// --- inclusion ---------------------------------------------------------------------------------

class InclusionLines : public InclusionSink {
 public:
  // Holds the context and the progress line by reference; both must outlive the sink, as they do
  // in run_inclusion.
  InclusionLines(Context& c, ProgressLine& progress) : c_(c), progress_(progress) {}

  // Each domain starts a fresh row with four empty counts and an Empty outcome.
  void row_started(int, const Text& domain) override {
    row_ = {domain, {}, {}, {}, {}};
    outcome_ = ItemOutcome::Empty;
  }
  // Columns 2 to 5 are total, day, week and links: column 3 fills row_.day.
  void count_found(int position, int column, const Text& count, ItemOutcome outcome) override {
    Text* cells[] = {&row_.total, &row_.day, &row_.week, &row_.links};
    *cells[column - 2] = count;
    // The row's outcome combines the outcomes of all its counts, so one failed query shows in the
    // row's status.
    outcome_ = combined_outcome(outcome_, outcome);
    // Columns 2 to 4 only fill cells; the row is written, flushed and counted in the progress line
    // when column 5 arrives.
    if (column != 5) return;
    // The row is whole with its last count.
    c_.out.row(inclusion_export_line(position, row_), {to_text(position), row_.domain, row_.total, row_.day,
                                                       row_.week, row_.links, status_word(outcome_)});
    c_.out.flush();
    progress_.step();
  }
  void request_problem(int position, int, RequestOutcome outcome, const Text& why) override {
    // A problem is tied to the domain of the row started last.
    c_.problems.add(position, row_.domain, outcome, why);
  }

 private:
  Context& c_;
  ProgressLine& progress_;
  InclusionRow row_;
  ItemOutcome outcome_ = ItemOutcome::Empty;  // of the row's queries so far
};

void run_inclusion(Context& c) {
  InclusionOptions options;
  // The input lines are the domains; c.items counts them before any query.
  options.domains = read_input_lines(c.args);
  // Wait after each domain in milliseconds, 0 to one hour, default 500.
  options.domain_wait_ms = static_cast<int>(c.args.number("delay", 500, 0, 3'600'000));
  c.items = static_cast<long long>(options.domains.size());
  c.out.set_columns({"id", "domain", "total", "day", "week", "links", "status"});
  ProgressLine progress("domains", c.items);
  InclusionLines sink(c, progress);
  Recording recording(c, store::Tool::Inclusion);
  // The query reports to the recording wrapper, which is given the sink and the recording's run;
  // the lines come out through the sink.
  monitor::InclusionRecording recorded(sink, recording.run());
  run_inclusion_query(c.job, options, recorded);
}

// --- banned-word check -------------------------------------------------------------------------

// The checks end in any order; rows go out in list order as soon as the rows before them are
// done.
class BannedLines : public BannedCheckSink {
 public:
  // results_ gets one empty slot per keyword; the keyword list is held by reference and must
  // outlive the sink.
  BannedLines(Context& c, ProgressLine& progress, const TextList& keywords, bool normal_only)
      : c_(c),
        progress_(progress),
        keywords_(keywords),
        normal_only_(normal_only),
        results_(keywords.size()) {}

  void keyword_checked(int row, const Text& keyword, const BannedCheck& check) override {
    // A check without a result becomes a problem at its 1-based position; its row is still kept
    // and written.
    if (check.outcome != ItemOutcome::Result) c_.problems.add(row + 1, keyword, check.outcome, check.problem);
    {
      // The slot and the in-order writing share mutex_, since checks end in any order; the
      // progress step stays outside it.
      std::lock_guard lock(mutex_);
      results_[static_cast<size_t>(row)] = check;
      emit_ready();
    }
    progress_.step();
  }

  // The status of every row; empty for a keyword not checked.
  TextList statuses() const {
    TextList out;
    // Read after run_banned_check has returned; the order matches the keywords, as
    // filter_normal_keywords needs.
    for (const auto& r : results_) out.push_back(r ? r->status : Text());
    return out;
  }

 private:
  void emit_ready() {
    // Writes the longest run of finished rows from next_out_ on: if rows 2 then 0 finish, nothing
    // goes out after row 2, row 0 goes out when it ends, and row 1 still holds back row 2.
    for (; next_out_ < results_.size() && results_[next_out_]; ++next_out_) {
      const BannedCheck& check = *results_[next_out_];
      const Text& keyword = keywords_[next_out_];
      const int position = static_cast<int>(next_out_) + 1;
      const bool normal = check.status == banned_status_normal();
      const bool censored = check.status == banned_status_censored();
      // With --normal-only and text output a keyword that is not normal is skipped, but next_out_
      // still passes it; the other formats list every row.
      if (normal_only_ && c_.out.format() == Format::Text && !normal) continue;
      // The text line is the keyword alone with --normal-only, else position---keyword---status;
      // the censored cell is "no" for normal, "yes" for censored and empty for any other status.
      c_.out.row(normal_only_ ? keyword : to_text(position) + "---" + keyword + "---" + check.status,
                 {to_text(position), keyword,
                  normal     ? "no"
                  : censored ? "yes"
                             : "",
                  status_word(check.outcome)});
    }
    c_.out.flush();
  }

  Context& c_;
  ProgressLine& progress_;
  const TextList& keywords_;
  const bool normal_only_;
  std::mutex mutex_;
  std::vector<std::optional<BannedCheck>> results_;  // under mutex_
  size_t next_out_ = 0;                              // the first row not written yet
};

void run_banned(Context& c) {
  const TextList keywords = read_input_lines(c.args);
  // 1 to 1000 threads, default 10, handed over as a function that returns the number.
  const int threads = static_cast<int>(c.args.number("threads", 10, 1, 1000));
  c.items = static_cast<long long>(keywords.size());
  c.out.set_columns({"id", "keyword", "censored", "status"});
  ProgressLine progress("keywords", c.items);
  Recording recording(c, store::Tool::Banned);
  BannedLines lines(c, progress, keywords, c.args.has("normal-only"));
  monitor::BannedRecording recorded(lines, recording.run());
  run_banned_check(c.job, {keywords, [threads] { return threads; }}, recorded);
  // The progress line is cleared first; the label then sums up the normal keywords that the
  // statuses pick out.
  progress.clear();
  note(utf8(banned_filter_label(filter_normal_keywords(keywords, lines.statuses()))));
}

// --- domain keyword mining ---------------------------------------------------------------------

class RankLines : public DomainMiningSink {
 public:
  RankLines(Context& c, ProgressLine& progress) : c_(c), progress_(progress) {}

  // Each domain after the first steps the progress line for the one before it; domain_ names the
  // domain for the rows and problems that follow.
  void domain_started(int position, const Text& domain) override {
    if (position > 1) progress_.step();
    domain_ = domain;
  }
  // Each row comes with its id, which leads both the text line and the cells.
  void rows_found(const std::vector<std::pair<long long, RankRow>>& rows) override {
    for (const auto& [id, row] : rows)
      c_.out.row(to_text(id) + "---" + row.keyword + "---" + row.url + "---" + row.volume,
                 {to_text(id), domain_, row.keyword, row.url, row.volume});
    c_.out.flush();
  }
  void request_problem(int position, RequestOutcome outcome, const Text& why) override {
    c_.problems.add(position, domain_, outcome, why);
  }
  void pages_capped(int, long long announced, int read) override {
    // The progress line is cleared before the note on the capped pager.
    progress_.clear();
    note("the pager of " + utf8(domain_) + " announces " + std::to_string(announced) + " pages; the first " +
         std::to_string(read) + " were read (--max-pages)");
  }

 private:
  Context& c_;
  ProgressLine& progress_;
  Text domain_;
};

void run_rank(Context& c) {
  DomainMiningOptions options;
  options.domains = read_input_lines(c.args);
  options.all_pages = c.args.has("all-pages");
  // 1 to 10,000 pages, default kMaxRankPages; it caps --all-pages.
  options.max_pages = static_cast<int>(c.args.number("max-pages", kMaxRankPages, 1, 10'000));
  // 0 to 10,000 pages, default 3; the delay is 0 to one hour, default 1000 ms; both are handed
  // over as functions that return the value.
  const int pages = static_cast<int>(c.args.number("pages", 3, 0, 10'000));
  const int delay = static_cast<int>(c.args.number("delay", 1000, 0, 3'600'000));
  options.page_count = [pages] { return pages; };
  options.delay_ms = [delay] { return delay; };
  c.items = static_cast<long long>(options.domains.size());
  c.out.set_columns({"id", "domain", "keyword", "url", "volume"});
  ProgressLine progress("domains", c.items);
  RankLines sink(c, progress);
  Recording recording(c, store::Tool::Rank);
  monitor::RankRecording recorded(sink, recording.run());
  mine_domain_keywords(c.job, options, recorded);
}

// --- keyword miner -----------------------------------------------------------------------------

const std::map<std::string, MinerSource> kSourceNames = {
    {"baidu", MinerSource::WordLibrary}, {"taobao", MinerSource::Taobao}, {"sogou", MinerSource::Sogou},
    {"bing", MinerSource::Bing},         {"zhidao", MinerSource::Zhidao}, {"360", MinerSource::So360},
};

std::vector<MinerSource> miner_sources(const std::string& list) {
  std::vector<MinerSource> sources;
  // Names are split on commas and trimmed; an unknown one is refused as it was given.
  for (const Text& name : split_text(list, ",")) {
    auto it = kSourceNames.find(trim_both(name));
    if (it == kSourceNames.end())
      throw UsageError("--sources takes baidu, taobao, sogou, bing, zhidao and 360, not \"" + name + "\"");
    // In the order the page starts them, each once.
    if (std::find(sources.begin(), sources.end(), it->second) == sources.end()) sources.push_back(it->second);
  }
  // A list that yields no name is refused.
  if (sources.empty()) throw UsageError("--sources names no source");
  // Sorted by MinerSource value, so the order given does not matter: "360,baidu,360" keeps each
  // source once and ends in the enum's order.
  std::sort(sources.begin(), sources.end());
  return sources;
}

void run_miner(Context& c) {
  TextList seeds;
  // Every --seed is decoded and the list goes through take_shard; the input lines are read only
  // when no --seed was given, and blank ones are dropped.
  for (const std::string& seed : c.args.values("seed")) seeds.push_back(decode_input(seed));
  seeds = take_shard(c.args, std::move(seeds));
  if (c.args.values("seed").empty())
    for (Text& line : read_input_lines(c.args))
      if (!trim_both(line).empty()) seeds.push_back(std::move(line));
  const std::vector<MinerSource> sources =
      miner_sources(c.args.value("sources", "baidu,taobao,sogou,bing,zhidao,360"));
  c.items = static_cast<long long>(seeds.size());
  c.out.set_columns({"seed", "keyword"});
  ProgressLine progress("seeds", c.items);

  // Each seed is mined in turn, with its own live state, admission and write lock.
  for (size_t k = 0; k < seeds.size(); ++k) {
    const Text& seed = seeds[k];
    MinerLive live;
    live.set_seed_box(seed);
    live.set_must_contain(c.args.has("must-contain"));
    for (MinerSource s : sources) live.set_ticked(s, true);
    std::mutex write_mutex;
    // Set once admission is built: its callback calls write_pending, which reaches admission
    // through this pointer.
    KeywordAdmission* admission_ptr = nullptr;
    // Admitted keywords go out in admission order, as they come.
    auto write_pending = [&] {
      // write_mutex keeps each batch of pending keywords whole, whether the callback or the call
      // after the run writes it.
      std::lock_guard lock(write_mutex);
      for (const Text& keyword : admission_ptr->take_pending()) c.out.row(keyword, {seed, keyword});
      c.out.flush();
    };
    KeywordAdmission admission(live, [&] { write_pending(); });
    admission_ptr = &admission;
    MinerRunOptions options;
    options.seed = seed;
    options.sources = sources;
    MinerRunResult result = run_keyword_miner(c.job, options, live, admission, {});
    // After the run, whatever admission still holds is written.
    write_pending();
    // A failed or rate-limited seed becomes a problem with its counts: 3 refused of 12 requests
    // reads "3 of 12 requests refused".
    if (result.outcome == ItemOutcome::Failed || result.outcome == ItemOutcome::RateLimited) {
      bool limited = result.outcome == ItemOutcome::RateLimited;
      long long n = limited ? result.rate_limited_requests : result.failed_requests;
      c.problems.add(static_cast<int>(k) + 1, seed, result.outcome,
                     std::to_string(n) + " of " + std::to_string(result.requests) + " requests " +
                         (limited ? "refused" : "unanswered"));
    }
    progress.step();
  }
}

// --- active URL push ---------------------------------------------------------------------------

// The token from the file --token-file names, else from TESSALY_PUSH_TOKEN; never from an
// argument (other users can read a process's arguments). No message ever shows it.
std::string push_token_of(const Args& args) {
  std::string raw, from;
  // --token-file takes precedence over the environment variable.
  if (args.has("token-file")) {
    const std::string& file = args.value("token-file");
    from = "the token file " + file;
    // A secret that others can read is no longer one: the file is refused before it is read.
    struct stat st {};
    // Refused only for a regular file with a group or other read bit: mode 0644 is refused, 0600
    // passes; a file stat cannot read goes on to read_text_file.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & (S_IRGRP | S_IROTH)) != 0)
      throw UsageError("the token file " + file +
                       " can be read by other users: make it yours alone with chmod 600 " + file);
    raw = read_text_file(file);
  } else if (const char* env = std::getenv("TESSALY_PUSH_TOKEN"); env && *env) {
    from = "TESSALY_PUSH_TOKEN";
    raw = env;
  } else {
    throw UsageError("no token: name a file that holds it with --token-file FILE, or set TESSALY_PUSH_TOKEN");
  }
  // push_token gives the token or an empty text; the message then tells a blank source from one
  // holding more than a token, naming only where the text came from.
  std::string token = push_token(raw);
  if (token.empty())
    throw UsageError(from + (raw.find_first_not_of(" \t\r\n") == std::string::npos
                                 ? " holds no token"
                                 : " holds more than a token (letters, digits, - and _ only)"));
  return token;
}

class PushLines : public PushSink {
 public:
  // The list is held by reference: url_done maps each URL's position through its lines.
  PushLines(Context& c, const PushList& list, ProgressLine& progress)
      : c_(c), list_(list), progress_(progress) {}

  void url_done(const PushedUrl& url) override {
    // The input's line number identifies a URL here, as it does every item of the command line.
    const int line = list_.lines[static_cast<size_t>(url.position - 1)];
    // Every URL not pushed is listed, also one the service refused as not of the site. A request
    // that failed as a whole is told once (batch_done), its URLs refer to it.
    if (url.status != PushStatus::Pushed) {
      std::string why = url.why;
      if (url.request > 0) {
        // The first URL of a failed request keeps its reason and line; each later one moves
        // last_line, so the told range spans all of them.
        FailedRequest& failed = failed_requests_[url.request];
        if (failed.urls++ == 0) {
          failed.why = url.why;
          failed.first_line = line;
        }
        failed.last_line = line;
        why = "request " + std::to_string(url.request) + " failed, see above";
      }
      // Rate limiting keeps its outcome; every other status not pushed, the service's refusal
      // included, is recorded as Failed.
      c_.problems.add(
          line, url.url,
          url.outcome == ItemOutcome::RateLimited ? ItemOutcome::RateLimited : ItemOutcome::Failed, why);
    }
    // Every URL gets a row, pushed or not.
    c_.out.row(push_result_line(line, url.url, push_status_cell(url)),
               {to_text(line), url.url, push_status_key(url.status), url.message, status_word(url.outcome)});
    progress_.step();
  }
  void batch_done(const PushTotals&) override {
    // The rows are flushed before the failed requests are told, so the summary follows them.
    c_.out.flush();
    for (auto& [request, failed] : failed_requests_) {
      // told keeps a request from being reported again at a later batch_done; the map gives them
      // in request order.
      if (failed.told) continue;
      failed.told = true;
      progress_.clear();
      std::fprintf(stderr, "tessaly-cli: request %d failed: %s (%d URL%s not pushed, lines %d-%d)\n", request,
                   failed.why.c_str(), failed.urls, failed.urls == 1 ? "" : "s", failed.first_line,
                   failed.last_line);
    }
  }

 private:
  struct FailedRequest {
    std::string why;
    // How many URLs the request held and the first and last input lines among them.
    int urls = 0, first_line = 0, last_line = 0;
    bool told = false;
  };
  Context& c_;
  const PushList& list_;
  ProgressLine& progress_;
  std::map<int, FailedRequest> failed_requests_;
};

void run_push(Context& c) {
  if (!c.args.has("site"))
    throw UsageError("no site: --site SITE, as registered (www.example.com or https://www.example.com)");
  PushOptions options;
  // push_site gives the site in the form the push uses, or an empty text for one it cannot take.
  options.site = push_site(c.args.value("site"));
  if (options.site.empty())
    throw UsageError(
        "--site takes the site as registered (www.example.com or https://www.example.com), not \"" +
        c.args.value("site") + "\"");
  options.token = push_token_of(c.args);
  // clean_push_urls splits the input lines into URLs to push and rejected lines with their line
  // numbers.
  options.list = clean_push_urls(read_input_lines(c.args));
  // Lines that are not URLs were not pushed: they are listed with the failures.
  for (const auto& [line, text] : options.list.rejected)
    c.problems.add(line, text, ItemOutcome::Failed, "not an http(s) URL, left out");
  // c.items counts the rejected lines too, while the progress line counts only the URLs to push.
  c.items = static_cast<long long>(options.list.urls.size() + options.list.rejected.size());
  c.out.set_columns({"id", "url", "result", "message", "status"});
  ProgressLine progress("URLs", static_cast<long long>(options.list.urls.size()));
  PushLines sink(c, options.list, progress);
  Recording recording(c, store::Tool::Push);
  monitor::PushRecording recorded(sink, recording.run());
  const PushResult result = run_url_push(c.job, options, recorded);
  progress.clear();
  note(utf8(push_end_message(result)));
  // The day's quota left, as the last answer said: always told, a cron job plans by it.
  const std::string remain = result.totals.remain >= 0 ? std::to_string(result.totals.remain) : "unknown";
  std::fprintf(stderr, "tessaly-cli: pushed %lld URL%s; today's quota left: %s\n", result.totals.pushed,
               result.totals.pushed == 1 ? "" : "s", remain.c_str());
}

}  // namespace

void add_research_commands(std::vector<Command>& commands) {
  const char* group = "Search-engine research";
  // Each research command is registered with its own options and true as the last field.
  commands.push_back({"inclusion",
                      group,
                      "Baidu inclusion counts of domains (total, 24 hours, week, back links)",
                      {{"delay", "MS", "wait after each domain (default 500)"}},
                      run_inclusion,
                      true});
  commands.push_back(
      {"banned",
       group,
       "which keywords Baidu censors (banned-word check)",
       {kThreadsOption, {"normal-only", nullptr, "text output: only the normal keywords (the filter)"}},
       run_banned,
       true});
  commands.push_back({"rank",
                      group,
                      "keywords domains rank for in Baidu (Aizhan rank pages)",
                      {{"pages", "N", "rank pages per domain (default 3)"},
                       {"all-pages", nullptr, "every page the first page's pager shows"},
                       {"max-pages", "N", "with --all-pages: at most N pages per domain (default 100)"},
                       {"delay", "MS", "wait after each page (default 1000)"}},
                      run_rank,
                      true});
  commands.push_back({"miner",
                      group,
                      "related keywords of seed keywords from six suggestion services",
                      {{"seed", "WORD", "a seed keyword (again for more); else the input's lines"},
                       {"sources", "LIST", "baidu,taobao,sogou,bing,zhidao,360 (default all)"},
                       {"must-contain", nullptr, "keep only keywords that contain the seed"}},
                      run_miner,
                      true});
  commands.push_back(
      {"push",
       group,
       "push a site's URLs to Baidu's URL-submission API (active push, 2,000 a request)",
       {{"site", "SITE", "the site as registered: www.example.com or https://www.example.com"},
        {"token-file", "FILE", "a file holding the token (else TESSALY_PUSH_TOKEN; never an argument)"}},
       run_push,
       true});
}

}  // namespace tessaly::cli
