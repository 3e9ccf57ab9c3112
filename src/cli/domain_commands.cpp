// Domain and site tools on the command line: the access test, whois and the IP lookup.
#include "cli/command.h"
#include "core/text/charset.h"
#include "core/text/dates.h"
#include "domains/access_test.h"
#include "domains/domain_info.h"
#include "domains/ip_lookup.h"
#include "monitor/recording.h"

namespace tessaly::cli {
namespace {

// --- access test -------------------------------------------------------------------------------

class AccessLines : public AccessSink {
 public:
  // Turns the access test's events into output rows. sites_ is the command's input list, and every
  // position the test reports is 1-based, so position 3 is sites_[2].
  AccessLines(Context& c, const TextList& sites, ProgressLine& progress)
      : c_(c), sites_(sites), progress_(progress) {}

  void request_problem(int position, RequestOutcome outcome, const Text& why) override {
    c_.problems.add(position, sites_[static_cast<size_t>(position - 1)], outcome, why);
  }
  // Only stores the site's position, title and outcome. result_line, which follows for the same
  // site, uses them to fill the row, and counts_ tallies every outcome for the closing summary.
  void site_checked(int position, const Text&, const Text& title, ItemOutcome outcome) override {
    position_ = position;
    title_ = title;
    outcome_ = outcome;
    counts_.add(outcome);
  }
  void result_line(const Text& line) override {
    // A rate-limited site says nothing about reachability, so it is not counted as flagged and its
    // reachable field is left blank. Otherwise an empty title counts as flagged and reads "no".
    const bool limited = outcome_ == ItemOutcome::RateLimited;
    if (!limited && title_.empty()) ++flagged_;
    // Trailing CR and LF are stripped because Output::row adds its own line break.
    Text text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    c_.out.row(text, {to_text(position_), sites_[static_cast<size_t>(position_ - 1)],
                      limited          ? ""
                      : title_.empty() ? "no"
                                       : "yes",
                      title_, status_word(outcome_)});
    c_.out.flush();
    progress_.step();
  }
  int flagged() const { return flagged_; }
  const OutcomeCounts& counts() const { return counts_; }

 private:
  Context& c_;
  const TextList& sites_;
  ProgressLine& progress_;
  int position_ = 0;
  Text title_;
  ItemOutcome outcome_ = ItemOutcome::Result;
  int flagged_ = 0;
  OutcomeCounts counts_;
};

// Reads the input lines of this command's shard. c.items is the total that the problem report
// states as "N of M items failed".
void run_access(Context& c) {
  const TextList sites = read_input_lines(c.args);
  c.items = static_cast<long long>(sites.size());
  c.out.set_columns({"id", "site", "reachable", "title", "status"});
  ProgressLine progress("sites", c.items);
  AccessLines sink(c, sites, progress);
  {
    // The block ends the Recording before the progress line is cleared and the summary is noted.
    // The Recording's destructor ends the stored run and, when that fails, prints the error and
    // marks the run so that the exit status becomes 1.
    Recording recording(c, store::Tool::Access);
    monitor::AccessRecording recorded(sink, recording.run());
    run_access_test(c.job, sites, recorded);
  }
  progress.clear();
  // The summary counts flagged sites and adds a tail built from the outcome counts. note shows it
  // only when standard error is a terminal.
  note(utf8(access_summary(sink.flagged()) + failures_tail(sink.counts())));
}

// --- whois -------------------------------------------------------------------------------------

class WhoisLines : public WhoisSink {
 public:
  WhoisLines(Context& c, const TextList& domains, ProgressLine& progress)
      : c_(c), domains_(domains), progress_(progress) {}

  void status(const Text&) override {}
  void request_problem(int position, RequestOutcome outcome, const Text& why) override {
    c_.problems.add(position, domains_[static_cast<size_t>(position - 1)], outcome, why);
  }
  // Unlike the other tools, this index is 0-based, so it is shifted to the 1-based position used
  // in the id field.
  void write_row(int index, const DomainInfoRow& row, ItemOutcome outcome) override {
    const int position = index + 1;
    // Registered is "yes" for a result, "no" for an empty answer, and blank when the query failed
    // or was rate limited, since then nothing is known.
    std::string registered = outcome == ItemOutcome::Result  ? "yes"
                             : outcome == ItemOutcome::Empty ? "no"
                                                             : "";
    // Each date also in ISO form, for scripts; the tool's own text stays beside it.
    c_.out.row(all_rows_line(position, row),
               {to_text(position), row[0], row[1], row[2], row[3], row[4], iso_date(row[4]), row[5],
                iso_date(row[5]), row[6], iso_date(row[6]), registered, status_word(outcome)});
    c_.out.flush();
    progress_.step();
  }

 private:
  Context& c_;
  const TextList& domains_;
  ProgressLine& progress_;
};

void run_whois(Context& c) {
  WhoisOptions options;
  options.domains = read_input_lines(c.args);
  // The wait is read once, defaulting to 2000 ms and bounded to 0 through 3,600,000 ms (one hour).
  // The callable hands the same value back every time.
  const int delay = static_cast<int>(c.args.number("delay", 2000, 0, 3'600'000));
  options.delay_ms = [delay] { return delay; };
  c.items = static_cast<long long>(options.domains.size());
  c.out.set_columns({"id", "domain", "registrar", "name_servers", "dns_servers", "updated", "updated_iso",
                     "created", "created_iso", "expires", "expires_iso", "registered", "status"});
  ProgressLine progress("domains", c.items);
  WhoisLines sink(c, options.domains, progress);
  // Here the Recording lives to the end of the function, so the stored run is ended after the
  // query returns, when the locals are destroyed.
  Recording recording(c, store::Tool::Whois);
  monitor::WhoisRecording recorded(sink, recording.run());
  run_whois_query(c.job, options, recorded);
}

// --- IP lookup ---------------------------------------------------------------------------------

class IpLines : public IpLookupSink {
 public:
  IpLines(Context& c, ProgressLine& progress) : c_(c), progress_(progress) {}

  // Remembers the domain of the newest row and keeps the position as given. request_problem and
  // result name that domain, so they rely on each domain's events following its own row_added.
  int row_added(int position, const Text& domain) override {
    domain_ = domain;
    return position;
  }
  void request_problem(int position, RequestOutcome outcome, const Text& why) override {
    c_.problems.add(position, domain_, outcome, why);
  }
  void result(int position, const IpLookupResult& found, ItemOutcome outcome) override {
    // The text format joins id, domain, IP and region with "---". The other formats take the same
    // four values plus the status word.
    c_.out.row(to_text(position) + "---" + domain_ + "---" + found.ip + "---" + found.region,
               {to_text(position), domain_, found.ip, found.region, status_word(outcome)});
    c_.out.flush();
    progress_.step();
  }

 private:
  Context& c_;
  ProgressLine& progress_;
  Text domain_;
};

void run_ip(Context& c) {
  const TextList domains = read_input_lines(c.args);
  c.items = static_cast<long long>(domains.size());
  c.out.set_columns({"id", "domain", "ip", "region", "status"});
  ProgressLine progress("domains", c.items);
  IpLines sink(c, progress);
  Recording recording(c, store::Tool::Ip);
  monitor::IpLookupRecording recorded(sink, recording.run());
  run_ip_lookup(c.job, domains, recorded);
}

}  // namespace

void add_domain_commands(std::vector<Command>& commands) {
  // All three commands share one group, so the usage text lists them under a single heading.
  const char* group = "Domain and site tools";
  commands.push_back({"access", group, "reachability and page titles of sites", {}, run_access, true});
  commands.push_back({"whois",
                      group,
                      "whois of domains: registrar, name servers, dates, expiry (Chinaz)",
                      {{"delay", "MS", "wait after each domain's first request (default 2000)"}},
                      run_whois,
                      true});
  commands.push_back({"ip", group, "IP address and hosting region of domains (IP138)", {}, run_ip, true});
}

}  // namespace tessaly::cli
