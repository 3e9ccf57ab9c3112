// The schema, as the migrations that build it: migration N brings a store from version N - 1 to
// N. A released migration never changes (stores out there were made with it); a change of the
// schema is a new migration at the end, and kSchemaVersion names the newest.
#include "core/store/schema.h"

namespace tessaly::store::detail {
namespace {

// Version 1: runs and their results. One wide table for the results of every tool (a tool
// leaves the other tools' columns NULL), so that the newest values of a domain and its history
// are one indexed lookup. Times are seconds since 1970-01-01 UTC.
const char* const kVersion1 = R"(
CREATE TABLE schema_version (version INTEGER NOT NULL);
INSERT INTO schema_version (version) VALUES (1);
CREATE TABLE runs (
  id {id},
  tool TEXT NOT NULL,
  machine TEXT NOT NULL,
  started BIGINT NOT NULL,
  ended BIGINT,
  ending TEXT CHECK (ending IN ('done', 'stopped', 'failed'))
);
CREATE TABLE results (
  id {id},
  run_id BIGINT NOT NULL REFERENCES runs (id),
  tool TEXT NOT NULL,
  item TEXT NOT NULL,
  at BIGINT NOT NULL,
  outcome TEXT NOT NULL CHECK (outcome IN ('result', 'empty', 'failed', 'rate limited')),
  detail TEXT,
  total BIGINT,
  day BIGINT,
  week BIGINT,
  links BIGINT,
  reachable SMALLINT,
  title TEXT,
  registrar TEXT,
  created TEXT,
  updated TEXT,
  expires TEXT,
  ip TEXT,
  censored SMALLINT,
  rank_rows BIGINT,
  keywords TEXT
);
CREATE INDEX results_by_item ON results (tool, item, at, id);
)";

// Version 2: the alert rules, editable by the user, with their defaults; indexes for pruning by
// time and for the runs' result counts.
const char* const kVersion2 = R"(
CREATE TABLE alert_rules (
  rule TEXT PRIMARY KEY,
  enabled SMALLINT NOT NULL,
  value INTEGER NOT NULL
);
INSERT INTO alert_rules (rule, enabled, value) VALUES
  ('inclusion_drop', 1, 50),
  ('day_zero', 1, 3),
  ('title_changed', 1, 0),
  ('unreachable', 1, 2),
  ('expiry', 1, 30),
  ('newly_censored', 1, 0);
CREATE INDEX results_by_time ON results (at);
CREATE INDEX results_by_run ON results (run_id);
UPDATE schema_version SET version = 2;
)";

// Version 3: what a tool's own words say of an item (the URL push: pushed, not same site, not
// valid), for tools whose result is no count, flag or text of the columns before.
const char* const kVersion3 = R"(
ALTER TABLE results ADD COLUMN status TEXT;
UPDATE schema_version SET version = 3;
)";

// Version 4: schedules. A run records the schedule line it came from and the slot it ran for
// (NULL when a person started it); a claim per (check, shard, slot) lets one schedule run, on any
// machine sharing the store, take a check's slot, and keeps how that run ended.
const char* const kVersion4 = R"(
ALTER TABLE runs ADD COLUMN schedule_check TEXT;
ALTER TABLE runs ADD COLUMN schedule_slot BIGINT;
CREATE INDEX runs_by_schedule ON runs (schedule_check, schedule_slot);
CREATE TABLE schedule_claims (
  check_line TEXT NOT NULL,
  shard TEXT NOT NULL,
  slot BIGINT NOT NULL,
  machine TEXT NOT NULL,
  claimed BIGINT NOT NULL,
  finished BIGINT,
  exit_status INTEGER,
  ending TEXT,
  PRIMARY KEY (check_line, shard, slot)
);
UPDATE schema_version SET version = 4;
)";

// Version 5: alerts that last until a person acknowledges them or they clear, per-domain
// silences, and the outbox of the alert channels (a message waits there until a channel took
// it; a sender claims it for a lease so that two senders never send it twice).
const char* const kVersion5 = R"(
CREATE TABLE alert_states (
  item TEXT NOT NULL,
  rule TEXT NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('open', 'acknowledged', 'cleared')),
  baseline TEXT,
  current TEXT,
  detail TEXT,
  opened BIGINT NOT NULL,
  seen BIGINT NOT NULL,
  changed BIGINT NOT NULL,
  acknowledged_by TEXT,
  acknowledged_at BIGINT,
  notified_at BIGINT,
  notified_status TEXT,
  PRIMARY KEY (item, rule)
);
CREATE TABLE silences (
  item TEXT PRIMARY KEY,
  until BIGINT NOT NULL,
  silenced_by TEXT NOT NULL,
  silenced_at BIGINT NOT NULL
);
CREATE TABLE outbox (
  id {id},
  channel TEXT NOT NULL,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  body TEXT NOT NULL,
  alerts INTEGER NOT NULL,
  created BIGINT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('pending', 'delivered', 'failed')),
  attempts INTEGER NOT NULL,
  next_attempt BIGINT NOT NULL,
  last_attempt BIGINT,
  finished BIGINT,
  reason TEXT,
  claimed_by TEXT,
  claimed_until BIGINT
);
CREATE INDEX outbox_due ON outbox (state, next_attempt);
CREATE INDEX outbox_by_channel ON outbox (channel, last_attempt);
UPDATE schema_version SET version = 5;
)";

std::string for_dialect(std::string sql, Dialect dialect) {
  // SQLite's INTEGER PRIMARY KEY is the row id (no separate index); PostgreSQL takes a sequence.
  const std::string id = dialect == Dialect::Sqlite ? "INTEGER PRIMARY KEY" : "BIGSERIAL PRIMARY KEY";
  for (size_t at; (at = sql.find("{id}")) != std::string::npos;) sql.replace(at, 4, id);
  return sql;
}

}  // namespace

std::vector<std::string> migrations(Dialect dialect) {
  return {for_dialect(kVersion1, dialect), for_dialect(kVersion2, dialect), for_dialect(kVersion3, dialect),
          for_dialect(kVersion4, dialect), for_dialect(kVersion5, dialect)};
}

}  // namespace tessaly::store::detail
