/*
 * Keeps each item's alert under each rule as a stored state that moves between open, acknowledged
 * and cleared, using the rule checks of monitor/alerts. update_alert_states reads the rules and
 * each tool's recent histories, then, inside one store transaction, runs advance_alert_state for
 * every enabled rule and item and writes back changed or new states. find_alerts updates first and
 * then lists the open states. acknowledge_alerts and queue_notices change states in their own
 * transactions; queue_notices also records what it told and fills the outbox through the caller's
 * compose function. A state's `seen` time marks how far through the item's history it has been
 * brought, so each result is applied once.
 */
#include "monitor/alert_states.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "core/text/charset.h"

namespace tessaly::monitor {

using store::AlertKind;
using store::AlertRule;
using store::AlertState;
using store::AlertStatus;

namespace {

// Seconds in a day; silence_item multiplies the day count by it.
constexpr std::int64_t kDay = 86'400;
// How many results per item beyond what the rules look at are read to catch up on the runs
// that came in since the last evaluation.
constexpr int kCatchUp = 8;

// Rules measured against a value a person accepts: acknowledging takes the newest value as the
// new measure.
bool accepts_value(AlertKind kind) {
  return kind == AlertKind::InclusionDrop || kind == AlertKind::TitleChanged;
}
// Rules whose measure outlives the alert: a title stays compared with the accepted one.
bool keeps_baseline(AlertKind kind) { return kind == AlertKind::TitleChanged; }
// Rules whose open or acknowledged state is rechecked by lasting_condition against the stored
// baseline and current values; a cleared state of these goes back to rule_condition unless
// keeps_baseline holds.
bool measured_against_baseline(AlertKind kind) {
  return kind == AlertKind::InclusionDrop || kind == AlertKind::TitleChanged ||
         kind == AlertKind::NewlyCensored;
}

// Replaces whatever the state held with a fresh open alert, so acknowledgement and notification
// fields fall back to AlertState's defaults; `opened` and `seen` take the result's time, `changed`
// takes the evaluation time.
void open_state(std::optional<AlertState>& state, const AlertRule& rule, const Text& item, const Condition& c,
                std::int64_t at, std::int64_t now) {
  state = AlertState{};
  state->item = item;
  state->rule = rule.kind;
  state->status = AlertStatus::Open;
  state->baseline = c.baseline;
  state->current = c.current;
  state->detail = c.detail;
  state->opened = state->seen = at;
  state->changed = now;
}

// Maps each (item, rule) pair to its position in `states`; if a pair appears twice, the later
// position wins.
std::map<std::pair<Text, AlertKind>, std::size_t> index_states(const std::vector<AlertState>& states) {
  std::map<std::pair<Text, AlertKind>, std::size_t> index;
  for (std::size_t i = 0; i < states.size(); ++i) index[{states[i].item, states[i].rule}] = i;
  return index;
}

// A silence counts only while it ends after `now`, so one ending exactly at `now` is already over.
bool is_silenced(const std::vector<store::Silence>& silences, const Text& item, std::int64_t now) {
  return std::any_of(silences.begin(), silences.end(),
                     [&](const store::Silence& s) { return s.item == item && s.until > now; });
}

// A kind counts as enabled when any rule of that kind is enabled; a kind with no rule counts as
// disabled.
bool enabled(const std::vector<AlertRule>& rules, AlertKind kind) {
  return std::any_of(rules.begin(), rules.end(),
                     [&](const AlertRule& r) { return r.kind == kind && r.enabled; });
}

}  // namespace

void advance_alert_state(std::optional<AlertState>& state, const AlertRule& rule, const Text& item,
                         const std::vector<store::ItemResult>& history, std::int64_t now) {
  // An open alert is looked at again under the rule as it is now: one whose rule the user made
  // less strict (a drop of 60 % under a rule of 70 %) clears without waiting for a new result.
  if (state && state->status == AlertStatus::Open && !history.empty() && history.back().at <= state->seen) {
    // Baseline-measured rules recheck against the stored baseline and current; the others rerun
    // the rule on the whole history.
    const std::optional<Condition> still =
        measured_against_baseline(rule.kind)
            ? lasting_condition(rule, history, state->baseline, state->current, now)
            : rule_condition(rule, history, now);
    if (!still) {
      state->status = AlertStatus::Cleared;
      state->changed = now;
    } else if (still->detail != state->detail) {
      state->current = still->current;
      state->detail = still->detail;
    }
  }
  // Walks the history oldest first, evaluating the rule on the prefix up to and including result
  // i, as it stood when that result came in. Example: with seen = 100 and results at 90, 100, 110
  // and 120, only 110 and 120 are applied, in that order.
  for (std::size_t i = 0; i < history.size(); ++i) {
    const std::int64_t at = history[i].at;
    // A nullopt state has seen nothing, so every result is applied to it.
    if (state && at <= state->seen) continue;
    const Results seen(history.data(), i + 1);
    // Baseline measuring applies to open and acknowledged states of those rules; a cleared drop or
    // censorship state starts again from the last runs, while a cleared title state still compares
    // with the accepted title.
    const bool against_baseline = state && measured_against_baseline(rule.kind) &&
                                  (state->status != AlertStatus::Cleared || keeps_baseline(rule.kind));
    const std::optional<Condition> condition =
        against_baseline ? lasting_condition(rule, seen, state->baseline, state->current, now)
                         : rule_condition(rule, seen, now);
    // No state or a cleared one: a holding condition opens or reopens it; otherwise a cleared
    // state only advances `seen`, and a missing state stays nullopt.
    if (!state || state->status == AlertStatus::Cleared) {
      if (condition)
        open_state(state, rule, item, *condition, at, now);
      else if (state)
        state->seen = at;
    } else if (state->status == AlertStatus::Open) {
      state->seen = at;
      if (condition) {
        state->current = condition->current;
        state->detail = condition->detail;
      } else {
        // An open alert whose condition no longer holds clears at once; whether a recovery is told
        // is decided later by queue_notices.
        state->status = AlertStatus::Cleared;
        state->changed = now;
      }
    } else {  // acknowledged: quiet until what it shows changes
      // Reopens only when the shown value differs from the acknowledged one. Example: a drop
      // acknowledged at 500 has baseline and current 500, so only a later total falling far enough
      // below 500 to meet the rule again reopens it.
      if (condition && condition->current != state->current) {
        std::optional<AlertState> reopened;
        open_state(reopened, rule, item, *condition, at, now);
        state = reopened;
      } else if (!condition && !keeps_baseline(rule.kind)) {
        state->status = AlertStatus::Cleared;
        state->changed = now;
        state->seen = at;
      } else {
        state->seen = at;
      }
    }
  }
}

// Rules and histories are read before the transaction; each history is kCatchUp results deeper
// than the rules need, so results stored since the last evaluation can still be walked in order.
store::StoreStatus update_alert_states(store::Store& store, std::int64_t now) {
  auto rules = store.alert_rules();
  if (!rules.ok()) return {rules.error};
  auto input = read_alert_input(store, rules.value, kCatchUp);
  if (!input.ok()) return {input.error};
  return store.change_alert_states([&](std::vector<AlertState>& states, std::vector<store::OutboxMessage>&) {
    auto index = index_states(states);
    for (const AlertRule& rule : rules.value) {
      if (!rule.enabled) continue;
      // Only the histories of the rule's tool are walked; states of items without recent results
      // stay untouched.
      for (const store::ItemHistory& h : input.value.of(rule_tool(rule.kind))) {
        auto found = index.find({h.item, rule.kind});
        std::optional<AlertState> state;
        if (found != index.end()) state = states[found->second];
        advance_alert_state(state, rule, h.item, h.results, now);
        // Still nullopt after advancing means the rule never fired for the item, so nothing is
        // stored.
        if (!state) continue;
        if (found != index.end())
          states[found->second] = *state;
        else
          states.push_back(*state);
      }
    }
    return Utf8();
  });
}

// Filters each state and then sorts by item and rule; the stable sort keeps the stored order for
// equal pairs. The alert's time is `seen`, the newest result applied to the state.
std::vector<Alert> open_alerts(const std::vector<AlertState>& states, const std::vector<AlertRule>& rules,
                               const std::vector<store::Silence>& silences, std::int64_t now) {
  std::vector<Alert> out;
  for (const AlertState& s : states)
    if (s.status == AlertStatus::Open && enabled(rules, s.rule) && !is_silenced(silences, s.item, now))
      out.push_back({s.item, s.rule, s.detail, s.seen});
  std::stable_sort(out.begin(), out.end(), [](const Alert& a, const Alert& b) {
    return a.item != b.item ? a.item < b.item : a.rule < b.rule;
  });
  return out;
}

store::StoreResult<std::vector<Alert>> find_alerts(store::Store& store, std::int64_t now,
                                                   std::int64_t since) {
  // States are brought up to date first, so the list includes results stored since the last call;
  // rules, states and silences are then read afresh.
  if (store::StoreStatus updated = update_alert_states(store, now); !updated.ok()) return {{}, updated.error};
  auto rules = store.alert_rules();
  if (!rules.ok()) return {{}, rules.error};
  auto states = store.alert_states();
  if (!states.ok()) return {{}, states.error};
  auto silences = store.silences(now);
  if (!silences.ok()) return {{}, silences.error};
  std::vector<Alert> alerts = open_alerts(states.value, rules.value, silences.value, now);
  // An alert whose newest applied result is older than `since` is left out.
  std::erase_if(alerts, [&](const Alert& a) { return a.at < since; });
  return {std::move(alerts), ""};
}

store::StoreResult<int> acknowledge_alerts(store::Store& store, const Text& item,
                                           std::optional<AlertKind> rule, const Text& by, std::int64_t now) {
  store::StoreResult<int> out;
  store::StoreStatus status =
      store.change_alert_states([&](std::vector<AlertState>& states, std::vector<store::OutboxMessage>&) {
        for (AlertState& s : states) {
          // Only open states of the item are touched, of every rule when `rule` is empty;
          // acknowledged or cleared ones are neither changed nor counted.
          if (s.item != item || (rule && s.rule != *rule) || s.status != AlertStatus::Open) continue;
          s.status = AlertStatus::Acknowledged;
          s.acknowledged_by = by;
          s.acknowledged_at = now;
          s.changed = now;
          // For a drop or title change the acknowledged value becomes the new measure that
          // advance_alert_state compares later results with.
          if (accepts_value(s.rule)) s.baseline = s.current;
          // Acknowledged: nothing more is sent of it, neither a reminder nor its recovery.
          s.notified_status.reset();
          ++out.value;
        }
        return Utf8();
      });
  out.error = status.error;
  return out;
}

store::StoreStatus silence_item(store::Store& store, const Text& item, int days, const Text& by,
                                std::int64_t now) {
  // A negative day count is taken as 0, so the silence ends at `now`, which is_silenced already
  // treats as ended.
  return store.silence({item, now + static_cast<std::int64_t>(std::max(days, 0)) * kDay, by, now});
}

Text user_name() {
  // A set, non-empty $USER wins over the account lookup; both names pass through gbk.
  if (const char* user = std::getenv("USER"); user && *user) return gbk(user);
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_name)
    return gbk(account->pw_name);
  return "unknown";
}

// Rules and silences are read outside the transaction; states of disabled rules or silenced items
// get no notice and keep their marks, so they are told once the rule is enabled or the silence
// ends.
store::StoreResult<std::vector<Notice>> queue_notices(store::Store& store, std::int64_t now,
                                                      std::int64_t reminder_after,
                                                      const ComposeMessages& compose) {
  auto rules = store.alert_rules();
  if (!rules.ok()) return {{}, rules.error};
  auto silences = store.silences(now);
  if (!silences.ok()) return {{}, silences.error};
  store::StoreResult<std::vector<Notice>> out;
  store::StoreStatus status = store.change_alert_states(
      [&](std::vector<AlertState>& states, std::vector<store::OutboxMessage>& queue) {
        // Starts empty each time the callback runs, so a rerun of it does not pile up notices.
        out.value.clear();
        for (AlertState& s : states) {
          if (!enabled(rules.value, s.rule) || is_silenced(silences.value, s.item, now)) continue;
          std::optional<NoticeKind> kind;
          // An open alert never told is new; one told as open gets a reminder once
          // `reminder_after` seconds have passed (told at 1000 with 3600 gives a reminder from
          // 4600); a cleared one last told as open gets a recovery. Acknowledged states, with
          // notified_status reset, get none.
          if (s.status == AlertStatus::Open && !s.notified_status)
            kind = NoticeKind::New;
          else if (s.status == AlertStatus::Open && s.notified_status == AlertStatus::Open &&
                   reminder_after > 0 && s.notified_at && *s.notified_at + reminder_after <= now)
            kind = NoticeKind::Reminder;
          else if (s.status == AlertStatus::Cleared && s.notified_status == AlertStatus::Open)
            kind = NoticeKind::Recovered;
          if (!kind) continue;
          s.notified_at = now;
          // A recovery is recorded as Cleared, so the state is not told again unless it reopens.
          s.notified_status = *kind == NoticeKind::Recovered ? AlertStatus::Cleared : AlertStatus::Open;
          out.value.push_back({s, *kind});
        }
        std::stable_sort(out.value.begin(), out.value.end(), [](const Notice& a, const Notice& b) {
          return a.state.item != b.state.item ? a.state.item < b.state.item : a.state.rule < b.state.rule;
        });
        // compose sees the notices sorted by item and rule; its messages replace the queue, and
        // nothing is queued when no notice was picked.
        if (!out.value.empty()) queue = compose(out.value);
        return Utf8();
      });
  if (!status.ok()) return {{}, status.error};
  return out;
}

}  // namespace tessaly::monitor
