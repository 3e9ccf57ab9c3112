#pragma once
// Alerts as states that last: an alert raised by a result stays open until a person
// acknowledges it or its condition clears, however many runs come in between and whether or not
// anybody looked. "收录下降" is measured against the level before the drop, "标题变化" against the
// last title a person accepted (acknowledging a title change accepts the new title), the other
// rules as their condition holds. The states live in the results store (store::AlertState), so
// every program and machine that shares the store shares them, with who acknowledged what and
// when. A silenced domain's alerts are kept but not sent, nor listed, until the silence ends.
//
// What is sent (monitor/notify.h) comes from the states too: a new alert once, a reminder when
// it is still open after a while, "已恢复" when an alert that was sent clears.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/store/store.h"
#include "monitor/alerts.h"

namespace tessaly::monitor {

// Brings one item's state of one rule forward over the results of its history (oldest first)
// that are newer than the state has seen: opens, updates, clears or reopens it. `state` is
// nullopt for an item the rule never fired for (and stays so while it does not). `now` is the
// wall-clock time of the evaluation.
void advance_alert_state(std::optional<store::AlertState>& state, const store::AlertRule& rule,
                         const Text& item, const std::vector<store::ItemResult>& history, std::int64_t now);

// Brings every alert state of the store up to date with its results (one transaction; two
// programs doing it at once change each state once).
store::StoreStatus update_alert_states(store::Store& store, std::int64_t now);

// The open alerts as Alert lines (by item, then rule), leaving out acknowledged and cleared
// ones, those of disabled rules and of items silenced at `now`.
std::vector<Alert> open_alerts(const std::vector<store::AlertState>& states,
                               const std::vector<store::AlertRule>& rules,
                               const std::vector<store::Silence>& silences, std::int64_t now);

// Acknowledges the open alerts of the item (of one rule, or all of them) as `by` at `now`; a
// title change's new title and a drop's new level become what later results are measured
// against. How many were acknowledged.
store::StoreResult<int> acknowledge_alerts(store::Store& store, const Text& item,
                                           std::optional<store::AlertKind> rule, const Text& by,
                                           std::int64_t now);
// Silences the item's alerts for `days` days from `now` (0 ends a silence).
store::StoreStatus silence_item(store::Store& store, const Text& item, int days, const Text& by,
                                std::int64_t now);

// The user name of whoever runs the program (GBK): $USER, else the account's name.
Text user_name();

// What a channel is told of an alert.
enum class NoticeKind { New, Reminder, Recovered };
struct Notice {
  store::AlertState state;
  NoticeKind kind = NoticeKind::New;
};
// Picks what is to be told (new open alerts, open ones last told `reminder_after` seconds ago
// or longer (0: no reminders), cleared ones that were told), marks them told at `now`, and
// stores the messages `compose` makes of them in the outbox, all in one transaction: each
// notice goes into the outbox once, whoever else queues at the same time. The notices
// picked, by item and rule.
using ComposeMessages = std::function<std::vector<store::OutboxMessage>(const std::vector<Notice>& notices)>;
store::StoreResult<std::vector<Notice>> queue_notices(store::Store& store, std::int64_t now,
                                                      std::int64_t reminder_after,
                                                      const ComposeMessages& compose);

}  // namespace tessaly::monitor
