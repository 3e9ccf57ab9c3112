/*
 * Builds the monitoring's views over the results store: domain_rows merges the newest results of
 * five domain tools into one row per domain, count_change and is_unreachable read values out of
 * those results, and domain_history with domain_timeline give one domain's history and its list of
 * title and whois changes. Each store read that fails returns its error at once with an empty
 * value.
 */
#include "monitor/monitor.h"

#include <algorithm>
#include <map>

#include "core/text/charset.h"
#include "core/text/text.h"

namespace tessaly::monitor {

using store::LatestResults;
using store::Tool;

store::StoreResult<std::vector<DomainRow>> domain_rows(store::Store& store) {
  // Pointers to DomainRow members, so that one loop fills the column of each tool; a tool's
  // results land only in its own column.
  const std::pair<Tool, LatestResults DomainRow::*> columns[] = {{Tool::Inclusion, &DomainRow::inclusion},
                                                                 {Tool::Access, &DomainRow::access},
                                                                 {Tool::Whois, &DomainRow::whois},
                                                                 {Tool::Ip, &DomainRow::ip},
                                                                 {Tool::Rank, &DomainRow::rank}};
  // Keyed by domain: results of different tools for the same domain meet in one row, operator[]
  // makes an empty row the first time a domain appears, and the output follows the map's key
  // order.
  std::map<Text, DomainRow> rows;
  for (const auto& [tool, column] : columns) {
    auto latest = store.latest(tool);
    if (!latest.ok()) return {{}, latest.error};
    for (LatestResults& item : latest.value) {
      DomainRow& row = rows[item.item];
      row.domain = item.item;
      // latest is local to this pass, so its results are moved into the row.
      row.*column = std::move(item);
    }
  }
  store::StoreResult<std::vector<DomainRow>> out;
  out.value.reserve(rows.size());
  for (auto& entry : rows) out.value.push_back(std::move(entry.second));
  return out;
}

std::optional<std::int64_t> count_change(const LatestResults& latest,
                                         std::optional<std::int64_t> store::ItemResult::*count) {
  // Example: a current total of 120 and a previous one of 150 give -30; a missing run or a count
  // either run lacks gives nullopt.
  if (!latest.current || !latest.previous) return std::nullopt;
  const auto& now = (*latest.current).*count;
  const auto& before = (*latest.previous).*count;
  if (!now || !before) return std::nullopt;
  return *now - *before;
}

bool is_unreachable(const store::ItemResult& access) {
  if (access.outcome == store::Outcome::Failed) return true;
  // A Failed check counts as unreachable; an outcome with values counts only when reachable is
  // false or unset; every other outcome returns false.
  return store::has_values(access.outcome) && !access.reachable.value_or(false);
}

store::StoreResult<DomainHistory> domain_history(store::Store& store, const Text& domain,
                                                 std::int64_t since) {
  // The three tools are read in turn, and the first failure is returned.
  auto inclusion = store.history(Tool::Inclusion, domain, since);
  if (!inclusion.ok()) return {{}, inclusion.error};
  auto access = store.history(Tool::Access, domain, since);
  if (!access.ok()) return {{}, access.error};
  auto whois = store.history(Tool::Whois, domain, since);
  if (!whois.ok()) return {{}, whois.error};
  return {{std::move(inclusion.value), std::move(access.value), std::move(whois.value)}, ""};
}

namespace {

// The non-empty parts joined with a GBK comma, as in "注册商 Reg，到期 2030-04-05"; empty when neither
// field is set.
Text whois_text(const store::ItemResult& r) {
  TextList parts;
  auto add = [&](const char* label, const Text& value) {
    if (!value.empty()) parts.push_back(gbk(label) + value);
  };
  add("注册商 ", r.registrar);
  add("到期 ", r.expires);
  return join_text(parts, gbk("，"));
}

}  // namespace

std::vector<TimelineEvent> domain_timeline(const DomainHistory& history) {
  std::vector<TimelineEvent> events;
  Text title;
  // title holds the last title seen, so only a readable title that differs from it becomes an
  // event; a check without one keeps it, and the same title after an outage adds nothing.
  for (const store::ItemResult& r : history.access) {
    if (!store::has_values(r.outcome) || !r.reachable.value_or(false) || r.title.empty() || r.title == title)
      continue;
    title = r.title;
    events.push_back({r.at, TimelineEvent::Kind::Title, title});
  }
  Text record;
  for (const store::ItemResult& r : history.whois) {
    if (r.outcome != store::Outcome::Result) continue;
    Text text = whois_text(r);
    if (text.empty() || text == record) continue;
    record = text;
    events.push_back({r.at, TimelineEvent::Kind::Whois, std::move(text)});
  }
  // The two lists are each in time order; the stable sort merges them by time, keeping a title
  // before a whois record at the same second.
  std::stable_sort(events.begin(), events.end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.at < b.at; });
  return events;
}

}  // namespace tessaly::monitor
