/*
 * Wraps each network tool's sink so that finished items are also written to a store::RunRecording.
 * Each wrapper passes the call on to the inner sink (after recording, for the banned check; before
 * it, elsewhere) and builds a store::ItemResult once an item is complete. Tools that report one
 * item over several calls keep the partial state until the closing call, then record it and drop
 * the state. That state is a map by position or row handle for inclusion rows, request problems
 * and IP lookup rows, and a single current value for rank mining and the IP query. A request
 * problem becomes the detail of its item's result and is used only once.
 */
#include "monitor/recording.h"

namespace tessaly::monitor {

using store::ItemResult;
using store::Tool;

namespace {

// Only the item and the outcome are set; every value field stays unset until the caller fills it.
ItemResult item_result(const Text& item, ItemOutcome outcome) {
  ItemResult r;
  r.item = item;
  r.outcome = outcome;
  return r;
}

// The problem told for a position, taken out of the map ("" when none was told).
Text take_problem(std::map<int, Text>& problems, int position) {
  auto found = problems.find(position);
  if (found == problems.end()) return {};
  Text why = std::move(found->second);
  problems.erase(found);
  return why;
}

// The item of an access check: a site typed as a home page address ("http://a.com/") is recorded
// as its host, so that it meets the same domain's other results; any other address as typed.
Text site_item(const Text& site) {
  Text item = trim_both(site);
  for (std::string_view scheme : {"http://", "https://"})
    if (item.size() > scheme.size() && to_lower(item.substr(0, scheme.size())) == scheme) {
      Text host = item.substr(scheme.size());
      if (!host.empty() && host.back() == '/') host.pop_back();
      if (!host.empty() && host.find('/') == Text::npos) return host;
      break;
    }
  return item;
}

}  // namespace

ItemResult banned_result(const Text& keyword, const BannedCheck& check) {
  ItemResult r = item_result(keyword, check.outcome);
  r.detail = check.problem;
  // censored is set only for a real result; for any other outcome it stays unset.
  if (check.outcome == ItemOutcome::Result) r.censored = check.status == banned_status_censored();
  return r;
}

void BannedRecording::keyword_checked(int row, const Text& keyword, const BannedCheck& check) {
  run_.record(banned_result(keyword, check));
  inner_.keyword_checked(row, keyword, check);
}

// --- inclusion ---------------------------------------------------------------------------------

void InclusionRecording::row_started(int position, const Text& domain) {
  inner_.row_started(position, domain);
  // The row starts as Empty so combined_outcome can raise it as its counts come in. A new start at
  // the same position replaces any unfinished row there.
  rows_[position] = item_result(domain, ItemOutcome::Empty);
}

void InclusionRecording::count_found(int position, int column, const Text& count, ItemOutcome outcome) {
  inner_.count_found(position, column, count, outcome);
  auto found = rows_.find(position);
  // Counts for a position never started, or for a column outside 2 to 5, are passed on but not
  // recorded.
  if (found == rows_.end() || column < 2 || column > 5) return;
  ItemResult& r = found->second;
  std::optional<std::int64_t> ItemResult::*counts[] = {&ItemResult::total, &ItemResult::day,
                                                       &ItemResult::week, &ItemResult::links};
  // Columns 2 to 5 fill total, day, week and links, so column 3 sets day. A Result parses the
  // text, Empty stores 0, and any other outcome leaves the count unset.
  if (outcome == ItemOutcome::Result)
    r.*counts[column - 2] = store::parse_count(count);
  else if (outcome == ItemOutcome::Empty)
    r.*counts[column - 2] = 0;
  r.outcome = combined_outcome(r.outcome, outcome);
  // A row stopped before column 5 stays in rows_ and is never recorded.
  if (column != 5) return;  // the row is whole with its last count
  run_.record(std::move(r));
  rows_.erase(found);
}

void InclusionRecording::request_problem(int position, int column, RequestOutcome outcome, const Text& why) {
  inner_.request_problem(position, column, outcome, why);
  auto found = rows_.find(position);
  // Only the row's first problem is kept as its detail.
  if (found != rows_.end() && found->second.detail.empty()) found->second.detail = why;
}

// --- access test -------------------------------------------------------------------------------

void AccessRecording::result_line(const Text& line) { inner_.result_line(line); }

void AccessRecording::site_checked(int position, const Text& site, const Text& title, ItemOutcome outcome) {
  inner_.site_checked(position, site, title, outcome);
  ItemResult r = item_result(site_item(site), outcome);
  r.detail = take_problem(problems_, position);
  // A Result with an empty title still counts as unreachable.
  r.reachable = outcome == ItemOutcome::Result && !title.empty();
  r.title = title;
  run_.record(std::move(r));
}

void AccessRecording::request_problem(int position, RequestOutcome outcome, const Text& why) {
  inner_.request_problem(position, outcome, why);
  problems_[position] = why;
}

// --- whois -------------------------------------------------------------------------------------

void WhoisRecording::status(const Text& line) { inner_.status(line); }

void WhoisRecording::write_row(int index, const DomainInfoRow& row, ItemOutcome outcome) {
  inner_.write_row(index, row, outcome);
  ItemResult r = item_result(row[0], outcome);
  // Problems are kept by position and rows arrive by index, so this takes the problem stored for
  // index + 1.
  r.detail = take_problem(problems_, index + 1);
  if (outcome == ItemOutcome::Result) {
    // DomainInfoRow columns 1, 4, 5 and 6 hold the registrar, updated, created and expiry texts;
    // they are copied only for a real result.
    r.registrar = row[1];
    r.updated = row[4];
    r.created = row[5];
    r.expires = row[6];
  }
  run_.record(std::move(r));
}

void WhoisRecording::request_problem(int position, RequestOutcome outcome, const Text& why) {
  inner_.request_problem(position, outcome, why);
  problems_[position] = why;
}

// --- IP lookup ---------------------------------------------------------------------------------

int IpLookupRecording::row_added(int position, const Text& domain) {
  const int row = inner_.row_added(position, domain);
  // The domain is keyed by the inner sink's row handle because result() identifies the row by that
  // handle, not by position.
  domains_[row] = domain;
  last_position_ = position;
  return row;
}

void IpLookupRecording::result(int row, const IpLookupResult& found, ItemOutcome outcome) {
  inner_.result(row, found, outcome);
  auto domain = domains_.find(row);
  // A result for a row not added through this wrapper is passed on but not recorded.
  if (domain == domains_.end()) return;
  ItemResult r = item_result(domain->second, outcome);
  domains_.erase(domain);
  // The problem is taken at the most recently added position, not at the position of this row.
  r.detail = take_problem(problems_, last_position_);
  if (outcome == ItemOutcome::Result) r.ip = found.ip;
  run_.record(std::move(r));
}

void IpLookupRecording::request_problem(int position, RequestOutcome outcome, const Text& why) {
  inner_.request_problem(position, outcome, why);
  problems_[position] = why;
}

void IpQueryRecording::add_row(const Text& domain, const Text& ip, ItemOutcome outcome) {
  inner_.add_row(domain, ip, outcome);
  ItemResult r = item_result(domain, outcome);
  // The problem is moved out and cleared so the next item starts without one.
  r.detail = std::move(problem_);
  problem_.clear();
  if (outcome == ItemOutcome::Result) r.ip = ip;
  run_.record(std::move(r));
}

void IpQueryRecording::request_problem(int position, RequestOutcome outcome, const Text& why) {
  inner_.request_problem(position, outcome, why);
  problem_ = why;
}

// --- domain keyword mining ---------------------------------------------------------------------

void RankRecording::rows_found(const std::vector<std::pair<long long, RankRow>>& rows) {
  inner_.rows_found(rows);
  for (const auto& [id, row] : rows) {
    // Keywords are joined with CR LF, and rank_rows counts them, starting from unset on the first
    // row.
    if (!current_.keywords.empty()) current_.keywords += "\r\n";
    current_.keywords += row.keyword;
    current_.rank_rows = current_.rank_rows.value_or(0) + 1;
  }
}

void RankRecording::domain_started(int position, const Text& domain) {
  inner_.domain_started(position, domain);
  current_ = item_result(domain, ItemOutcome::Empty);
}

void RankRecording::request_problem(int position, RequestOutcome outcome, const Text& why) {
  inner_.request_problem(position, outcome, why);
  if (current_.detail.empty()) current_.detail = why;
}

void RankRecording::domain_done(int position, ItemOutcome outcome) {
  inner_.domain_done(position, outcome);
  current_.outcome = outcome;
  // An Empty outcome forces rank_rows to 0.
  if (outcome == ItemOutcome::Empty) current_.rank_rows = 0;
  run_.record(std::move(current_));
  // current_ is reset after the move, so rows that arrive before the next domain_started do not
  // add to a result that has already been recorded.
  current_ = {};
}

// --- active URL push ---------------------------------------------------------------------------

void PushRecording::url_done(const PushedUrl& url) {
  inner_.url_done(url);
  ItemResult r = item_result(url.url, url.outcome);
  r.detail = url.why;  // the token is masked in every text the push hands out
  // The status is stored as its command-line key, and only for a real result.
  if (url.outcome == ItemOutcome::Result) r.status = push_status_key(url.status);
  run_.record(std::move(r));
}

void PushRecording::batch_done(const PushTotals& totals) { inner_.batch_done(totals); }

}  // namespace tessaly::monitor
