#pragma once
// Alerts: the rules kept in the store (store::AlertRule) applied to the stored history.
//   inclusion_drop  the inclusion total fell by at least `value` percent since the previous run,
//                   or to 0 (from more than 0);
//   day_zero        the 24-hour inclusion was 0 on the last `value` runs in a row;
//   title_changed   the site's title differs from the previous run's (both runs read a title);
//   unreachable     the site was unreachable on the last `value` checks in a row (no answer, or
//                   no readable title; rate-limited checks are left out);
//   expiry          the domain expires within `value` days (or has expired), by its newest whois;
//   newly_censored  a keyword the previous check found normal is censored now.
// Runs "in a row" count the results with values (and, for reachability, failed checks); a check
// the service refused says nothing and is skipped.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/store/store.h"

namespace tessaly::monitor {

struct Alert {
  Text item;  // the domain or keyword
  store::AlertKind rule = store::AlertKind::InclusionDrop;
  Text detail;          // what was seen (GBK)
  std::int64_t at = 0;  // the time of the newest result it rests on
};

// The rule's name as the window and the command line show it (GBK): "收录下降", "24小时收录为0",
// "标题变化", "无法访问", "即将到期", "新屏蔽词".
const Text& alert_title(store::AlertKind kind);

// What the rules look at: each item's newest results, oldest first.
struct AlertInput {
  std::vector<store::ItemHistory> inclusion{};  // with values
  std::vector<store::ItemHistory> access{};     // checked (all but rate limited)
  std::vector<store::ItemHistory> whois{};      // with values
  std::vector<store::ItemHistory> banned{};     // with values
  // The histories a tool's rules look at (none for the other tools).
  const std::vector<store::ItemHistory>& of(store::Tool tool) const;
};

// What a rule sees in one item's history: what it measures against (the level before a drop,
// the title before the change; "" when the rule has none), what the newest result shows, the
// alert's line, and the time of the result it rests on.
using Results = std::span<const store::ItemResult>;
struct Condition {
  Text baseline, current, detail;
  std::int64_t at = 0;
};
// The rule on a history (oldest first) as the last runs show it: the fall since the previous
// run, the title of the previous check, and so on.
std::optional<Condition> rule_condition(const store::AlertRule& rule, Results history, std::int64_t now);
// The rule on a history against an alert that is already there: "收录下降" measured against
// the level before the drop, "标题变化" against the title a person accepted (`baseline`), a
// newly censored keyword as long as it stays censored; the other rules as rule_condition.
// `current` is what the alert showed last (kept while a check reads no title).
std::optional<Condition> lasting_condition(const store::AlertRule& rule, Results history,
                                           const Text& baseline, const Text& current, std::int64_t now);
// The tool whose results a rule looks at.
store::Tool rule_tool(store::AlertKind kind);

// The alerts the enabled rules raise, by item, then in the order of the rules. `now` decides
// how far away an expiry date is.
std::vector<Alert> evaluate_alerts(const std::vector<store::AlertRule>& rules, const AlertInput& input,
                                   std::int64_t now);

// The open alerts (monitor/alert_states.h): the store's alert states brought up to date with the
// results that came in since (update_alert_states), those neither acknowledged, cleared nor of
// a silenced item; only those whose newest result is at or after `since`.
store::StoreResult<std::vector<Alert>> find_alerts(store::Store& store, std::int64_t now,
                                                   std::int64_t since = 0);

// The histories the rules look at, `extra` results deeper than they need (to catch up on
// results that came in since the last evaluation).
store::StoreResult<AlertInput> read_alert_input(store::Store& store,
                                                const std::vector<store::AlertRule>& rules, int extra = 0);

}  // namespace tessaly::monitor
