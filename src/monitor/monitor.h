#pragma once
// The site-cluster monitoring over the results store (core/store/store.h): one row per domain
// with the newest values of every domain tool and what changed since the previous run, and a
// domain's history for the charts. Plain C++; the window draws what these give.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/store/store.h"

namespace tessaly::monitor {

// A domain's newest results of each domain tool (inclusion counts, reachability and title,
// whois dates, IP, keyword mining).
struct DomainRow {
  Text domain;
  store::LatestResults inclusion, access, whois, ip, rank;
};

// Every domain one of those tools has results for, in byte order of the domain.
store::StoreResult<std::vector<DomainRow>> domain_rows(store::Store& store);

// How a count changed since the previous run (current minus previous), when both runs had it.
std::optional<std::int64_t> count_change(const store::LatestResults& latest,
                                         std::optional<std::int64_t> store::ItemResult::*count);

// An access check that found the site unreachable: no answer at all, or no readable title.
// A rate-limited check says nothing about the site.
bool is_unreachable(const store::ItemResult& access);

// How old the newest result may be before the monitoring calls its data stale (a schedule that
// stopped): 36 hours, a day's run and half a day's grace.
constexpr std::int64_t kStaleAfterSeconds = 36 * 3600;

// A domain's history for the charts, oldest first: its inclusion results (total, 24 hours, week
// over time), access results (reachability and title over time) and whois results, from `since`
// on.
struct DomainHistory {
  std::vector<store::ItemResult> inclusion, access, whois;
};
store::StoreResult<DomainHistory> domain_history(store::Store& store, const Text& domain,
                                                 std::int64_t since = 0);

// A change of a domain's site title or whois record, for the timeline beside the charts.
struct TimelineEvent {
  enum class Kind { Title, Whois };
  std::int64_t at = 0;
  Kind kind = Kind::Title;
  Text text;  // GBK: the title read ("甲站首页"), or the record ("注册商 Reg，到期 2030-04-05")
};
// The first title and whois record of the history and every change after, oldest first. Checks
// that read no title or no record (failed, rate limited, unreachable) change nothing: a site
// that is down has not changed its title.
std::vector<TimelineEvent> domain_timeline(const DomainHistory& history);

}  // namespace tessaly::monitor
