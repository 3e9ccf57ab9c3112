/*
 * Turns the stored rules and each item's recent results into alert conditions. read_alert_input
 * fetches each tool's per-item histories at a depth set by the rules, rule_tool says which tool's
 * histories a rule reads, and rule_condition dispatches to one check per rule kind that looks only
 * at the last runs. lasting_condition rechecks an existing alert against its stored baseline and
 * current values and falls back to rule_condition for the other kinds. evaluate_alerts is a
 * stateless pass over the enabled rules; each check yields a Condition with a GBK detail line and
 * the time of the result it rests on.
 */
#include "monitor/alerts.h"

#include <algorithm>
#include <map>

#include "core/text/charset.h"
#include "core/text/dates.h"
#include "monitor/monitor.h"

namespace tessaly::monitor {

using store::AlertKind;
using store::AlertRule;
using store::ItemHistory;
using store::ItemResult;

namespace {

// Seconds in a day, used to round `now` down to the start of its day in epoch seconds.
constexpr std::int64_t kDay = 86'400;

// The newest `n` results of a history that pass `keep`, oldest first.
template <typename Keep>
std::vector<const ItemResult*> newest(Results history, std::size_t n, Keep keep) {
  std::vector<const ItemResult*> out;
  // Walks from the newest end and stops after n kept results, then reverses so callers index
  // oldest first: last[0] is the older, last.back() the newest. The pointers point into
  // `history`'s storage.
  for (auto r = history.rbegin(); r != history.rend() && out.size() < n; ++r)
    if (keep(*r)) out.push_back(&*r);
  std::reverse(out.begin(), out.end());
  return out;
}

bool with_values(const ItemResult& r) { return store::has_values(r.outcome); }

std::string number(std::int64_t n) { return std::to_string(n); }

// A fall of the inclusion total from `before` to the result's: by the rule's percentage at
// least, or to 0.
std::optional<Condition> drop_against(const AlertRule& rule, std::int64_t before,
                                      const ItemResult& now_result) {
  const std::int64_t now = now_result.total.value_or(0);
  // Example with rule value 30: before 1000 and now 690 give 31000 >= 30000, a drop of 31 %; now
  // 710 gives 29000, no alert. A total of 0 always alerts, a missing total counts as 0, and a
  // non-positive `before` never alerts.
  if (before <= 0 || !(now == 0 || (before - now) * 100 >= std::int64_t(rule.value) * before))
    return std::nullopt;
  return Condition{to_text(before), to_text(now),
                   gbk("收录总数从" + number(before) + "降到" + number(now) + "（-" +
                       number((before - now) * 100 / before) + "%）"),
                   now_result.at};
}

// Each rule's condition on one item's history (oldest first).
std::optional<Condition> inclusion_drop(const AlertRule& rule, Results h) {
  // The two newest results with values and a total, so results lacking a total in between are
  // skipped.
  auto last = newest(h, 2, [](const ItemResult& r) { return with_values(r) && r.total; });
  if (last.size() < 2) return std::nullopt;
  return drop_against(rule, *last[0]->total, *last[1]);
}

std::optional<Condition> day_zero(const AlertRule& rule, Results h) {
  // A rule value below 1 counts as 1. Example: value 3 with day counts 5, 0, 0, 0 alerts; only two
  // results with a day count give none.
  const std::size_t n = std::max(rule.value, 1);
  auto last = newest(h, n, [](const ItemResult& r) { return with_values(r) && r.day; });
  if (last.size() != n ||
      !std::all_of(last.begin(), last.end(), [](const ItemResult* r) { return *r->day == 0; }))
    return std::nullopt;
  return Condition{"", "0", gbk("24小时收录连续" + number(n) + "次为0"), last.back()->at};
}

// The newest title a site answered with, with its result; null when no check read one.
const ItemResult* newest_title(Results h) {
  // Only reachable results that read a non-empty title count, so failed checks are skipped.
  auto last = newest(h, 1, [](const ItemResult& r) {
    return with_values(r) && r.reachable.value_or(false) && !r.title.empty();
  });
  return last.empty() ? nullptr : last[0];
}

std::optional<Condition> title_against(const Text& baseline, const ItemResult& now) {
  // An empty baseline never alerts, as there is nothing to compare with.
  if (baseline.empty() || now.title == baseline) return std::nullopt;
  return Condition{baseline, now.title,
                   gbk("标题从「" + utf8(baseline) + "」变为「" + utf8(now.title) + "」"), now.at};
}

std::optional<Condition> title_changed(const AlertRule&, Results h) {
  // Unlike newest_title, the last two results are taken as they are: if either is unreachable or
  // read no title, no change is reported.
  auto last = newest(h, 2, with_values);
  if (last.size() != 2 || !last[0]->reachable.value_or(false) || !last[1]->reachable.value_or(false) ||
      last[0]->title.empty() || last[1]->title.empty())
    return std::nullopt;
  return title_against(last[0]->title, *last[1]);
}

std::optional<Condition> unreachable(const AlertRule& rule, Results h) {
  const std::size_t n = std::max(rule.value, 1);
  // Rate-limited results are skipped and the newest n others must all be unreachable. Example:
  // value 2 with unreachable, rate limited, unreachable alerts.
  auto last = newest(h, n, [](const ItemResult& r) { return r.outcome != store::Outcome::RateLimited; });
  if (last.size() != n ||
      !std::all_of(last.begin(), last.end(), [](const ItemResult* r) { return is_unreachable(*r); }))
    return std::nullopt;
  return Condition{"", gbk("无法访问"), gbk("连续" + number(n) + "次无法访问"), last.back()->at};
}

std::optional<Condition> expiry(const AlertRule& rule, Results h, std::int64_t now) {
  auto last = newest(h, 1, with_values);
  if (last.empty()) return std::nullopt;
  const std::optional<std::int64_t> expires = date_start_utc(last[0]->expires);
  if (!expires) return std::nullopt;
  // Whole days from the start of today to the expiry day: 0 for today and negative once expired,
  // which always meets the rule and gets the expired wording. Example: value 30 alerts at 20 days,
  // not at 31.
  const std::int64_t days = (*expires - (now - now % kDay)) / kDay;
  if (days > rule.value) return std::nullopt;
  const std::string date = iso_date(last[0]->expires);
  return Condition{"", last[0]->expires,
                   gbk(days >= 0 ? date + "到期，还有" + number(days) + "天" : "已于" + date + "到期"),
                   last[0]->at};
}

std::optional<Condition> newly_censored(const AlertRule&, Results h) {
  auto last = newest(h, 2, [](const ItemResult& r) { return with_values(r) && r.censored; });
  // Only a change from not censored to censored between the last two results alerts; a keyword
  // censored in both stays silent here.
  if (last.size() == 2 && !*last[0]->censored && *last[1]->censored)
    return Condition{"0", "1", gbk("关键词新被屏蔽"), last[1]->at};
  return std::nullopt;
}

// The first rule of the kind sets the value, enabled or not, clamped to 1..50; no rule of the kind
// gives 1.
int rule_value(const std::vector<AlertRule>& rules, AlertKind kind) {
  for (const AlertRule& rule : rules)
    if (rule.kind == kind) return std::clamp(rule.value, 1, 50);
  return 1;
}

}  // namespace

const Text& alert_title(AlertKind kind) {
  // Indexed by AlertKind's numeric value.
  static const Text titles[] = {gbk("收录下降"), gbk("24小时收录为0"), gbk("标题变化"),
                                gbk("无法访问"), gbk("即将到期"),      gbk("新屏蔽词")};
  return titles[static_cast<int>(kind)];
}

std::optional<Condition> rule_condition(const AlertRule& rule, Results history, std::int64_t now) {
  switch (rule.kind) {
    case AlertKind::InclusionDrop:
      return inclusion_drop(rule, history);
    case AlertKind::DayZero:
      return day_zero(rule, history);
    case AlertKind::TitleChanged:
      return title_changed(rule, history);
    case AlertKind::Unreachable:
      return unreachable(rule, history);
    case AlertKind::Expiry:
      return expiry(rule, history, now);
    case AlertKind::NewlyCensored:
      return newly_censored(rule, history);
  }
  return std::nullopt;
}

std::optional<Condition> lasting_condition(const AlertRule& rule, Results history, const Text& baseline,
                                           const Text& current, std::int64_t now) {
  switch (rule.kind) {
    case AlertKind::InclusionDrop: {
      // With a baseline that parses as a count, the newest total is measured against it rather
      // than the previous run: opened at 1000, totals 690 then 680 keep the alert at -32 %.
      // Without one it falls back to the two-run check.
      auto last = newest(history, 1, [](const ItemResult& r) { return with_values(r) && r.total; });
      const std::optional<std::int64_t> before = store::parse_count(baseline);
      if (last.empty() || !before) return rule_condition(rule, history, now);
      return drop_against(rule, *before, *last[0]);
    }
    case AlertKind::TitleChanged: {
      const ItemResult* title = newest_title(history);
      // A check that read no title says nothing of the title: the alert stays as it was.
      if (!title)
        return baseline.empty() || current.empty() || current == baseline
                   ? std::nullopt
                   : std::optional<Condition>(
                         Condition{baseline, current,
                                   gbk("标题从「" + utf8(baseline) + "」变为「" + utf8(current) + "」"), 0});
      return title_against(baseline, *title);
    }
    case AlertKind::NewlyCensored: {
      // The alert holds as long as the newest result stays censored, without needing a change
      // between two results.
      auto last = newest(history, 1, [](const ItemResult& r) { return with_values(r) && r.censored; });
      if (last.empty() || !*last[0]->censored) return std::nullopt;
      return Condition{"0", "1", gbk("关键词新被屏蔽"), last[0]->at};
    }
    default:
      return rule_condition(rule, history, now);
  }
}

store::Tool rule_tool(AlertKind kind) {
  switch (kind) {
    case AlertKind::InclusionDrop:
    case AlertKind::DayZero:
      return store::Tool::Inclusion;
    case AlertKind::TitleChanged:
    case AlertKind::Unreachable:
      return store::Tool::Access;
    case AlertKind::Expiry:
      return store::Tool::Whois;
    case AlertKind::NewlyCensored:
      return store::Tool::Banned;
  }
  return store::Tool::Inclusion;
}

std::vector<Alert> evaluate_alerts(const std::vector<AlertRule>& rules, const AlertInput& input,
                                   std::int64_t now) {
  std::vector<Alert> alerts;
  for (const AlertRule& rule : rules) {
    if (!rule.enabled) continue;
    for (const ItemHistory& h : input.of(rule_tool(rule.kind)))
      if (auto found = rule_condition(rule, h.results, now))
        alerts.push_back({h.item, rule.kind, found->detail, found->at});
  }
  std::stable_sort(alerts.begin(), alerts.end(), [](const Alert& a, const Alert& b) {
    return a.item != b.item ? a.item < b.item : a.rule < b.rule;
  });
  return alerts;
}

// Each tool reads depth + extra results per item; a failed read returns its error and none of the
// histories.
store::StoreResult<AlertInput> read_alert_input(store::Store& store, const std::vector<AlertRule>& rules,
                                                int extra) {
  using store::OutcomeFilter;
  using store::Tool;
  store::StoreResult<AlertInput> out;
  AlertInput& input = out.value;
  // As many results per item as the rules look back, and for the access test two more, so that
  // a failed check between two titles does not hide a title change.
  const int inclusion_depth = std::max(2, rule_value(rules, AlertKind::DayZero));
  const int access_depth = std::max(2, rule_value(rules, AlertKind::Unreachable)) + 2;
  const std::tuple<Tool, int, OutcomeFilter, std::vector<ItemHistory>*> reads[] = {
      {Tool::Inclusion, inclusion_depth, OutcomeFilter::WithValues, &input.inclusion},
      {Tool::Access, access_depth, OutcomeFilter::Checked, &input.access},
      {Tool::Whois, 1, OutcomeFilter::WithValues, &input.whois},
      {Tool::Banned, 2, OutcomeFilter::WithValues, &input.banned}};
  for (const auto& [tool, depth, filter, target] : reads) {
    auto recent = store.recent(tool, depth + extra, filter);
    if (!recent.ok()) return {{}, recent.error};
    *target = std::move(recent.value);
  }
  return out;
}

const std::vector<ItemHistory>& AlertInput::of(store::Tool tool) const {
  // Tools without rules get one shared static empty vector, so the reference stays valid.
  static const std::vector<ItemHistory> none;
  switch (tool) {
    case store::Tool::Inclusion:
      return inclusion;
    case store::Tool::Access:
      return access;
    case store::Tool::Whois:
      return whois;
    case store::Tool::Banned:
      return banned;
    default:
      return none;
  }
}

}  // namespace tessaly::monitor
