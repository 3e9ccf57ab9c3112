// The store's lasting alerts, silences and outbox (schema version 4): the Store calls declared
// under "lasting alerts" in store.h.
#include <algorithm>
#include <charconv>
#include <map>

#include "core/store/sql_connection.h"
#include "core/store/sql_values.h"
#include "core/store/store.h"
#include "core/text/charset.h"

namespace tessaly::store {

using detail::Dialect;
using detail::SqlRow;
using detail::SqlValue;
using namespace detail;  // the values as the database holds them (sql_values.h)

namespace {

// The order must follow AlertStatus: alert_status_key indexes this array by the enum value, and
// state_of casts the found index back. Unknown or NULL text becomes index 2, "cleared".
constexpr std::string_view kStatusKeys[] = {"open", "acknowledged", "cleared"};
// The order must follow OutboxState in the same way; unknown or NULL text reads as "pending".
constexpr std::string_view kOutboxKeys[] = {"pending", "delivered", "failed"};
// One writer of alert states (and one claimer of the outbox) at a time across machines.
constexpr const char* kAlertLock = "SELECT pg_advisory_xact_lock(7260431901)";
// pg_advisory_xact_lock holds its key until the enclosing transaction ends. Using a separate key
// from kAlertLock lets outbox claims and alert writes run without waiting on each other.
constexpr const char* kOutboxLock = "SELECT pg_advisory_xact_lock(7260431902)";

// A NULL value never matches, so it yields the fallback.
template <size_t N>
int index_of(const std::string_view (&keys)[N], const SqlValue& value, int fallback) {
  for (size_t i = 0; i < N; ++i)
    if (value && keys[i] == *value) return static_cast<int>(i);
  return fallback;
}

// Column order fixes both the row indexes in state_of and the placeholders $1..$13 used with
// state_row.
const char* const kStateColumns =
    "item, rule, status, baseline, current, detail, opened, seen, changed, acknowledged_by, acknowledged_at,"
    " notified_at, notified_status";

// A rule key that is not recognised reads as InclusionDrop. A NULL notified_status leaves the
// field empty.
AlertState state_of(const SqlRow& row) {
  AlertState s;
  s.item = text_of(row[0]);
  s.rule = alert_from_key(row[1].value_or("")).value_or(AlertKind::InclusionDrop);
  s.status = static_cast<AlertStatus>(index_of(kStatusKeys, row[2], 2));
  s.baseline = text_of(row[3]);
  s.current = text_of(row[4]);
  s.detail = text_of(row[5]);
  s.opened = number_of(row[6]);
  s.seen = number_of(row[7]);
  s.changed = number_of(row[8]);
  s.acknowledged_by = text_of(row[9]);
  s.acknowledged_at = optional_number(row[10]);
  s.notified_at = optional_number(row[11]);
  if (row[12]) s.notified_status = static_cast<AlertStatus>(index_of(kStatusKeys, row[12], 2));
  return s;
}

// item is written as "" instead of NULL. Absent optional numbers and an absent notified_status
// become NULL.
std::vector<SqlValue> state_row(const AlertState& s) {
  return {db_text(s.item).value_or(""),
          std::string(alert_key(s.rule)),
          std::string(alert_status_key(s.status)),
          db_text(s.baseline),
          db_text(s.current),
          db_text(s.detail),
          std::to_string(s.opened),
          std::to_string(s.seen),
          std::to_string(s.changed),
          db_text(s.acknowledged_by),
          db_number(s.acknowledged_at),
          db_number(s.notified_at),
          s.notified_status ? SqlValue(std::string(alert_status_key(*s.notified_status))) : std::nullopt};
}

// Column order fixes the row indexes in message_of.
const char* const kOutboxColumns =
    "id, channel, kind, title, body, alerts, created, state, attempts, next_attempt, last_attempt, finished,"
    " reason";

OutboxMessage message_of(const SqlRow& row) {
  OutboxMessage m;
  m.id = number_of(row[0]);
  m.channel = row[1].value_or("");
  m.kind = row[2].value_or("");
  m.title = row[3].value_or("");
  m.body = row[4].value_or("");
  m.alerts = static_cast<int>(number_of(row[5]));
  m.created = number_of(row[6]);
  m.state = static_cast<OutboxState>(index_of(kOutboxKeys, row[7], 0));
  m.attempts = static_cast<int>(number_of(row[8]));
  m.next_attempt = number_of(row[9]);
  m.last_attempt = optional_number(row[10]);
  m.finished = optional_number(row[11]);
  m.reason = row[12].value_or("");
  return m;
}

// The newline separates the two parts of the key, which matches the (item, rule) pair the upsert
// conflicts on.
std::string key_of(const AlertState& s) { return s.item + '\n' + std::string(alert_key(s.rule)); }

}  // namespace

std::string_view alert_status_key(AlertStatus status) { return kStatusKeys[static_cast<int>(status)]; }
std::string_view outbox_state_key(OutboxState state) { return kOutboxKeys[static_cast<int>(state)]; }

// Results come sorted by item, then rule. A query error is returned with the rows read so far,
// possibly none.
StoreResult<std::vector<AlertState>> Store::alert_states() {
  std::lock_guard lock(mutex_);
  auto rows = db_->query(std::string("SELECT ") + kStateColumns + " FROM alert_states ORDER BY item, rule");
  StoreResult<std::vector<AlertState>> out;
  out.error = rows.error;
  for (const SqlRow& row : rows.value) out.value.push_back(state_of(row));
  return out;
}

// Reads every state and hands the list and an empty queue to change. It then writes only the
// difference: changed or new states are upserted, states missing from the list are deleted, and
// queued messages are inserted as pending. A non-empty text from change, or any failed statement,
// returns early with that error.
StoreStatus Store::change_alert_states(const AlertChange& change) {
  std::lock_guard lock(mutex_);
  return in_write([&]() -> StoreStatus {
    // Only Postgres takes the advisory lock; for other dialects, only the work inside in_write
    // runs here.
    if (db_->dialect() == Dialect::Postgres) {
      if (auto locked = db_->query(kAlertLock); !locked.ok()) return {locked.error};
    }
    auto rows = db_->query(std::string("SELECT ") + kStateColumns + " FROM alert_states");
    if (!rows.ok()) return {rows.error};
    std::map<std::string, AlertState> before;
    std::vector<AlertState> states;
    for (const SqlRow& row : rows.value) {
      states.push_back(state_of(row));
      before.emplace(key_of(states.back()), states.back());
    }
    std::vector<OutboxMessage> queue;
    if (Utf8 refused = change(states, queue); !refused.empty()) return {refused};

    for (const AlertState& s : states) {
      auto old = before.find(key_of(s));
      if (old != before.end()) {
        const bool same = old->second == s;
        // The entry is erased even when unchanged, so that what stays in before is exactly the set
        // of states to delete.
        before.erase(old);
        if (same) continue;
      }
      auto saved =
          db_->execute(std::string("INSERT INTO alert_states (") + kStateColumns +
                           ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)"
                           " ON CONFLICT (item, rule) DO UPDATE SET status = excluded.status,"
                           " baseline = excluded.baseline, current = excluded.current,"
                           " detail = excluded.detail, opened = excluded.opened, seen = excluded.seen,"
                           " changed = excluded.changed, acknowledged_by = excluded.acknowledged_by,"
                           " acknowledged_at = excluded.acknowledged_at,"
                           " notified_at = excluded.notified_at,"
                           " notified_status = excluded.notified_status",
                       state_row(s));
      if (!saved.ok()) return {saved.error};
    }
    // Every state still in before is missing from the list change returned, so its row goes.
    for (const auto& [key, dropped] : before) {
      auto removed = db_->execute("DELETE FROM alert_states WHERE item = $1 AND rule = $2",
                                  {db_text(dropped.item).value_or(""), std::string(alert_key(dropped.rule))});
      if (!removed.ok()) return {removed.error};
    }
    // Each message starts as pending with 0 attempts; id and the claim columns are left to the
    // table.
    for (const OutboxMessage& m : queue) {
      auto added = db_->execute(
          "INSERT INTO outbox (channel, kind, title, body, alerts, created, state, attempts, next_attempt)"
          " VALUES ($1, $2, $3, $4, $5, $6, 'pending', 0, $7)",
          {db_message(m.channel).value_or(""), m.kind, db_message(m.title).value_or(""),
           db_message(m.body).value_or(""), std::to_string(m.alerts), std::to_string(m.created),
           std::to_string(m.next_attempt)});
      if (!added.ok()) return {added.error};
    }
    return {};
  });
}

// Only silences still running after now are returned; expired rows stay in the table.
StoreResult<std::vector<Silence>> Store::silences(std::int64_t now) {
  std::lock_guard lock(mutex_);
  auto rows =
      db_->query("SELECT item, until, silenced_by, silenced_at FROM silences WHERE until > $1 ORDER BY item",
                 {std::to_string(now)});
  StoreResult<std::vector<Silence>> out;
  out.error = rows.error;
  for (const SqlRow& row : rows.value)
    out.value.push_back({text_of(row[0]), number_of(row[1]), text_of(row[2]), number_of(row[3])});
  return out;
}

StoreStatus Store::silence(const Silence& silence) {
  std::lock_guard lock(mutex_);
  return in_write([&]() -> StoreStatus {
    // An end at or before its start means the silence is lifted. Example: until == at deletes the
    // item's row.
    if (silence.until <= silence.at)
      return {
          db_->execute("DELETE FROM silences WHERE item = $1", {db_text(silence.item).value_or("")}).error};
    return {
        db_->execute("INSERT INTO silences (item, until, silenced_by, silenced_at) VALUES ($1, $2, $3, $4)"
                     " ON CONFLICT (item) DO UPDATE SET until = excluded.until,"
                     " silenced_by = excluded.silenced_by, silenced_at = excluded.silenced_at",
                     {db_text(silence.item).value_or(""), std::to_string(silence.until),
                      db_text(silence.by).value_or(""), std::to_string(silence.at)})
            .error};
  });
}

// Runs change_alert_states with the states untouched. Every state then equals its read value, so
// only the messages are written, under the same lock and write as alert changes.
StoreStatus Store::add_outbox(const std::vector<OutboxMessage>& messages) {
  return change_alert_states([&](std::vector<AlertState>&, std::vector<OutboxMessage>& queue) {
    queue = messages;
    return Utf8();
  });
}

StoreResult<std::vector<OutboxMessage>> Store::outbox(int limit) {
  std::lock_guard lock(mutex_);
  // Newest first; a limit below 1 is raised to 1.
  auto rows = db_->query(std::string("SELECT ") + kOutboxColumns + " FROM outbox ORDER BY id DESC LIMIT " +
                         std::to_string(std::max(limit, 1)));
  StoreResult<std::vector<OutboxMessage>> out;
  out.error = rows.error;
  for (const SqlRow& row : rows.value) out.value.push_back(message_of(row));
  return out;
}

// Marks up to limit free pending rows with this claimer and lease_until. A row is free when it has
// no lease or its lease ended before now; with due_only, its next attempt must also be due by now.
// The free test is repeated outside the subquery, so a row whose lease changed in between is not
// taken. The claimed rows are then read back by claimer and lease.
StoreResult<std::vector<OutboxMessage>> Store::claim_outbox(const Utf8& claimer, std::int64_t now,
                                                            std::int64_t lease_until, bool due_only,
                                                            int limit) {
  std::lock_guard lock(mutex_);
  StoreResult<std::vector<OutboxMessage>> out;
  StoreStatus status = in_write([&]() -> StoreStatus {
    if (db_->dialect() == Dialect::Postgres) {
      if (auto locked = db_->query(kOutboxLock); !locked.ok()) return {locked.error};
    }
    const std::string free = "state = 'pending' AND (claimed_until IS NULL OR claimed_until < $2)";
    auto claimed = db_->execute(
        "UPDATE outbox SET claimed_by = $1, claimed_until = $3 WHERE id IN (SELECT id FROM outbox WHERE " +
            free + (due_only ? " AND next_attempt <= $2" : "") + " ORDER BY id LIMIT " +
            std::to_string(std::max(limit, 1)) + ") AND " + free,
        {claimer, std::to_string(now), std::to_string(lease_until)});
    if (!claimed.ok()) return {claimed.error};
    auto rows =
        db_->query(std::string("SELECT ") + kOutboxColumns +
                       " FROM outbox WHERE claimed_by = $1 AND claimed_until = $2 AND state = 'pending'"
                       " ORDER BY id",
                   {claimer, std::to_string(lease_until)});
    if (!rows.ok()) return {rows.error};
    for (const SqlRow& row : rows.value) out.value.push_back(message_of(row));
    return {};
  });
  // On failure the list is empty and only the error is returned.
  if (!status.ok()) return {{}, status.error};
  return out;
}

// Writes the message's outcome and releases the lease. The row changes only while claimed_by is
// still this claimer, so a row another claimer has taken over is left alone.
StoreStatus Store::settle_outbox(const OutboxMessage& m, const Utf8& claimer) {
  std::lock_guard lock(mutex_);
  return in_write([&]() -> StoreStatus {
    return {db_->execute("UPDATE outbox SET state = $3, attempts = $4, next_attempt = $5, last_attempt = $6,"
                         " finished = $7, reason = $8, claimed_by = NULL, claimed_until = NULL"
                         " WHERE id = $1 AND claimed_by = $2",
                         {std::to_string(m.id), claimer, std::string(outbox_state_key(m.state)),
                          std::to_string(m.attempts), std::to_string(m.next_attempt),
                          db_number(m.last_attempt), db_number(m.finished), db_message(m.reason)})
                .error};
  });
}

StoreResult<std::int64_t> Store::outbox_attempts_since(const Utf8& channel, std::int64_t since) {
  std::lock_guard lock(mutex_);
  // Rows whose last_attempt is NULL fail the ">=" test in SQL, so messages never attempted are not
  // counted.
  auto rows = db_->query("SELECT COUNT(*) FROM outbox WHERE channel = $1 AND last_attempt >= $2",
                         {channel, std::to_string(since)});
  if (!rows.ok()) return {0, rows.error};
  return {rows.value.empty() ? 0 : number_of(rows.value[0][0]), ""};
}

}  // namespace tessaly::store
