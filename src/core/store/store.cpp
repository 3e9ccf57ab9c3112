/*
 * Keeps tool results, runs, alert rules and schedule claims in a SQL store, over a connection that
 * is either SQLite or PostgreSQL. open_store resolves the address from its argument or
 * database.conf and opens the connection. It then refuses a read-only store that is not at
 * kSchemaVersion, or migrates a writable one. Enum values are stored as the text keys in the
 * tables below, and results move between ItemResult and database rows by column position
 * (kWriteColumns, select_columns, result_row, result_of). The Store methods that query or write
 * take mutex_, and every write runs inside in_write, so it either commits whole or is rolled back.
 */
#include "core/store/store.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>
#include <map>

#include "core/store/schema.h"
#include "core/store/sql_connection.h"
#include "core/store/sql_values.h"
#include "core/text/charset.h"
#include "core/text/files.h"

namespace tessaly::store {

using detail::Dialect;
using detail::SqlRow;
using detail::SqlValue;
using namespace detail;  // the values as the database holds them (sql_values.h)

namespace {

// Position is meaning: tool_key indexes this array by the enum's integer value and from_key turns
// a position back into the enum, so the order must follow the Tool enum. The strings are what the
// tables hold, so renaming one leaves existing rows unreadable as that tool.
constexpr std::string_view kToolKeys[] = {"inclusion", "banned", "access", "whois", "ip", "rank", "push"};
// Read back with from_key in result_of, where a key not listed here becomes Outcome::Failed;
// filter_condition also names these strings literally in SQL.
constexpr std::string_view kOutcomeKeys[] = {"result", "empty", "failed", "rate limited"};
// Stored in runs.ending and copied into schedule_claims.ending; a key not listed here leaves the
// end unset when read.
constexpr std::string_view kRunEndKeys[] = {"done", "stopped", "failed"};
// alert_rules indexes default_alert_rules() by the kind's integer value, so that list must keep
// this same order.
constexpr std::string_view kAlertKeys[] = {"inclusion_drop", "day_zero", "title_changed",
                                           "unreachable",    "expiry",   "newly_censored"};

// Linear search that returns the index of the matching key as the enum, e.g. "empty" in
// kOutcomeKeys gives the outcome with value 1; an unknown or empty key gives nullopt.
template <typename Enum, size_t N>
std::optional<Enum> from_key(const std::string_view (&keys)[N], std::string_view key) {
  for (size_t i = 0; i < N; ++i)
    if (keys[i] == key) return static_cast<Enum>(i);
  return std::nullopt;
}

// The columns results are written with, in this order, and read with (the same after "id").
const std::vector<std::string> kWriteColumns = {
    "run_id",  "tool",    "item",  "at",        "outcome",   "detail",    "total",
    "day",     "week",    "links", "reachable", "title",     "registrar", "created",
    "updated", "expires", "ip",    "censored",  "rank_rows", "keywords",  "status"};
// "id" followed by the 21 write columns, 22 in all; result_of reads row[0] to row[21] by position,
// so both must change together.
std::string select_columns() {
  std::string out = "id";
  for (const std::string& c : kWriteColumns) out += ", " + c;
  return out;
}

// Builds the row in kWriteColumns order. The measured columns are written only when has_values
// accepts the outcome, and are null otherwise, so a result without values never stores leftover
// numbers. An `at` of zero is stamped with the current time, a null item becomes an empty string,
// and an empty status is stored as null.
SqlRow result_row(const ItemResult& r) {
  const bool values = has_values(r.outcome);
  auto number = [&](const std::optional<std::int64_t>& n) { return values ? db_number(n) : std::nullopt; };
  auto flag = [&](const std::optional<bool>& b) { return values ? db_flag(b) : std::nullopt; };
  auto text = [&](const Text& t) { return values ? db_text(t) : std::nullopt; };
  // The order of kWriteColumns.
  return {std::to_string(r.run),
          std::string(tool_key(r.tool)),
          db_text(r.item).value_or(""),
          std::to_string(r.at ? r.at : now_seconds()),
          std::string(outcome_key(r.outcome)),
          db_message(r.detail),
          number(r.total),
          number(r.day),
          number(r.week),
          number(r.links),
          flag(r.reachable),
          text(r.title),
          text(r.registrar),
          text(r.created),
          text(r.updated),
          text(r.expires),
          text(r.ip),
          flag(r.censored),
          number(r.rank_rows),
          text(r.keywords),
          values && !r.status.empty() ? SqlValue(r.status) : std::nullopt};
}

// Expects the select_columns() order. A tool key it cannot read falls back to Tool::Inclusion and
// an outcome key to Outcome::Failed, so a row is never rejected; null detail and status become
// empty strings.
ItemResult result_of(const SqlRow& row) {
  ItemResult r;
  r.id = number_of(row[0]);
  r.run = number_of(row[1]);
  r.tool = tool_from_key(row[2].value_or("")).value_or(Tool::Inclusion);
  r.item = text_of(row[3]);
  r.at = number_of(row[4]);
  r.outcome = from_key<Outcome>(kOutcomeKeys, row[5].value_or("")).value_or(Outcome::Failed);
  r.detail = row[6].value_or("");
  r.total = optional_number(row[7]);
  r.day = optional_number(row[8]);
  r.week = optional_number(row[9]);
  r.links = optional_number(row[10]);
  r.reachable = optional_flag(row[11]);
  r.title = text_of(row[12]);
  r.registrar = text_of(row[13]);
  r.created = text_of(row[14]);
  r.updated = text_of(row[15]);
  r.expires = text_of(row[16]);
  r.ip = text_of(row[17]);
  r.censored = optional_flag(row[18]);
  r.rank_rows = optional_number(row[19]);
  r.keywords = text_of(row[20]);
  r.status = row[21].value_or("");
  return r;
}

// The text is appended inside per_item_sql's subquery, which names results as r; Any adds no
// condition.
std::string filter_condition(OutcomeFilter filter) {
  switch (filter) {
    case OutcomeFilter::Checked:
      return " AND r.outcome <> 'rate limited'";
    case OutcomeFilter::WithValues:
      return " AND r.outcome IN ('result', 'empty')";
    case OutcomeFilter::Any:
      break;
  }
  return "";
}

// offset 0 picks the newest result that passes the filter, 1 the one before it, and so on.
struct Pick {
  OutcomeFilter filter;
  int offset;
};

// The results of tool $1 picked per item: for each pick, the item's result at `offset` from the
// newest among those that pass the filter. The items are found by skipping through the index
// (one probe each) rather than by reading every row, and each pick is one probe more; so the
// cost follows the number of items, not the length of their histories.
std::string per_item_sql(const std::vector<Pick>& picks) {
  // items walks the distinct items in ascending order: MIN(item) first, then each step asks for
  // the smallest item above the last. The walk ends with one NULL row, which is also the only row
  // for a tool with no results; the picks skip it.
  std::string sql =
      "WITH RECURSIVE items(item) AS ("
      " SELECT MIN(item) FROM results WHERE tool = $1"
      " UNION ALL"
      " SELECT (SELECT MIN(r.item) FROM results r WHERE r.tool = $1 AND r.item > items.item)"
      " FROM items WHERE items.item IS NOT NULL"
      "), picks(id) AS (";
  // Each pick is a scalar subquery per item. When an item has fewer passing results than offset +
  // 1, it yields NULL, which the final IN never matches, so that pick adds nothing for that item.
  for (size_t i = 0; i < picks.size(); ++i) {
    if (i) sql += " UNION ALL ";
    sql += "SELECT (SELECT r.id FROM results r WHERE r.tool = $1 AND r.item = items.item" +
           filter_condition(picks[i].filter) + " ORDER BY r.at DESC, r.id DESC LIMIT 1 OFFSET " +
           std::to_string(picks[i].offset) + ") FROM items WHERE items.item IS NOT NULL";
  }
  // IN returns each result once even when several picks chose the same id, and in no set order;
  // by_item does the sorting.
  sql += ") SELECT " + select_columns() + " FROM results WHERE id IN (SELECT id FROM picks)";
  return sql;
}

// Ties on `at` fall to the larger id, the same order as the SQL's ORDER BY r.at DESC, r.id DESC.
bool newer(const ItemResult& a, const ItemResult& b) { return a.at != b.at ? a.at > b.at : a.id > b.id; }

// Results grouped by item (byte order of the UTF-8 item), each group oldest first.
std::map<std::string, std::vector<ItemResult>> by_item(const std::vector<SqlRow>& rows) {
  // Groups by the item text as stored (row[3]), with a null item under "".
  std::map<std::string, std::vector<ItemResult>> items;
  for (const SqlRow& row : rows) items[row[3].value_or("")].push_back(result_of(row));
  // The comparator swaps its arguments, so each group ends oldest first and back() is the newest.
  for (auto& [item, results] : items)
    std::sort(results.begin(), results.end(),
              [](const ItemResult& a, const ItemResult& b) { return newer(b, a); });
  return items;
}

bool is_postgres_url(std::string_view address) {
  return address.starts_with("postgresql://") || address.starts_with("postgres://");
}

}  // namespace

// Index by enum value: each enum and its key array must list the same values in the same order.
std::string_view tool_key(Tool tool) { return kToolKeys[static_cast<int>(tool)]; }
std::optional<Tool> tool_from_key(std::string_view key) { return from_key<Tool>(kToolKeys, key); }
std::string_view outcome_key(Outcome outcome) { return kOutcomeKeys[static_cast<int>(outcome)]; }
std::string_view run_end_key(RunEnd end) { return kRunEndKeys[static_cast<int>(end)]; }
std::string_view alert_key(AlertKind kind) { return kAlertKeys[static_cast<int>(kind)]; }
std::optional<AlertKind> alert_from_key(std::string_view key) { return from_key<AlertKind>(kAlertKeys, key); }

// The list is in kAlertKeys order, one rule per kind, each enabled; alert_rules overwrites entries
// in place by kind index.
std::vector<AlertRule> default_alert_rules() {
  return {{AlertKind::InclusionDrop, true, 50}, {AlertKind::DayZero, true, 3},
          {AlertKind::TitleChanged, true, 0},   {AlertKind::Unreachable, true, 2},
          {AlertKind::Expiry, true, 30},        {AlertKind::NewlyCensored, true, 0}};
}

namespace detail {
// Whole seconds print bare, others with one truncated tenth: 3000 gives "3 s", 2500 gives "2.5 s",
// 1250 gives "1.2 s", 500 gives "0.5 s".
std::string wait_text(int ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  std::string text = std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
  return text + " s";
}
}  // namespace detail

// location_ is the readable name put in error messages, such as "SQLite file /x/results.db".
Store::Store(std::unique_ptr<detail::SqlConnection> connection, Utf8 location)
    : db_(std::move(connection)), location_(std::move(location)) {}

Store::~Store() = default;

// Callers hold mutex_. A failing body is rolled back and its own error returned; otherwise the
// result of commit decides, so a failed commit is reported even when the body succeeded.
StoreStatus Store::in_write(const std::function<StoreStatus()>& body) {
  StoreStatus status = db_->begin_write();
  if (!status.ok()) return status;
  status = body();
  if (!status.ok()) {
    db_->rollback();
    return status;
  }
  return db_->commit();
}

// Locks and delegates; migrate already holds mutex_ and so calls read_schema_version directly.
StoreResult<int> Store::schema_version() {
  std::lock_guard lock(mutex_);
  return read_schema_version();
}

// Returns 0 for a database without the schema_version table, an error for a version that is null
// or below 1, and otherwise the highest version recorded.
StoreResult<int> Store::read_schema_version() {
  StoreResult<int> out;
  const std::string exists =
      db_->dialect() == Dialect::Sqlite
          ? "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'"
          // A plain catalog query, not to_regclass: after waiting on another program's
          // migration its cached view of the tables may not show what that one just made.
          : "SELECT tablename FROM pg_catalog.pg_tables "
            "WHERE schemaname = current_schema() AND tablename = 'schema_version'";
  auto table = db_->query(exists);
  if (!table.ok()) return {0, table.error};
  if (table.value.empty() || !table.value[0][0]) return out;  // a new, empty database: version 0
  auto version = db_->query("SELECT MAX(version) FROM schema_version");
  if (!version.ok()) return {0, version.error};
  // A version below 1 (or none) is no state any program leaves; it would index the migrations
  // out of their range. One above is a newer program's, for the caller to refuse.
  const SqlValue seen = version.value.empty() ? SqlValue() : version.value[0][0];
  const std::int64_t number = number_of(seen);
  if (!seen || number < 1)
    return {0, location_ + " is damaged: its schema version is " + (seen ? *seen : std::string("missing")) +
                   ", not one of 1.." + std::to_string(kSchemaVersion)};
  // A version beyond int is capped, e.g. 9999999999 becomes 2147483647, which still exceeds
  // kSchemaVersion and is refused by migrate.
  out.value = static_cast<int>(std::min<std::int64_t>(number, std::numeric_limits<int>::max()));
  return out;
}

// target is the schema to reach: limit 0 or less means kSchemaVersion, and a positive limit is
// capped by it (limit 3 with kSchemaVersion 5 stops at 3).
StoreStatus Store::migrate(int limit) {
  std::lock_guard lock(mutex_);
  const int target = limit > 0 ? std::min(limit, kSchemaVersion) : kSchemaVersion;
  auto newer_than_program = [&](int version) {
    return StoreStatus{"the store was written by a newer version of the program (" + location_ +
                       " has schema " + std::to_string(version) + ", this program knows schema " +
                       std::to_string(kSchemaVersion) + "); update the program, or use another store"};
  };
  // Most opens find the schema up to date and take no write lock.
  auto seen = read_schema_version();
  if (!seen.ok()) return {seen.error};
  if (seen.value > kSchemaVersion) return newer_than_program(seen.value);
  if (seen.value >= target) return {};
  // The version is read again inside the write transaction, because another program may have
  // migrated between the first read and taking the lock.
  return in_write([&]() -> StoreStatus {
    // Another program may be migrating the same store: the first one does it, the others find
    // it done once they hold the lock.
    if (db_->dialect() == Dialect::Postgres) {
      // A transaction-level advisory lock, released at commit or rollback; every program migrating
      // the store must ask for the same key. On SQLite the write transaction from begin_write
      // already keeps a second writer out.
      auto locked = db_->query("SELECT pg_advisory_xact_lock(7260431900)");
      if (!locked.ok()) return {locked.error};
    }
    auto version = read_schema_version();
    if (!version.ok()) return {version.error};
    if (version.value > kSchemaVersion) return newer_than_program(version.value);
    const std::vector<std::string> steps = detail::migrations(db_->dialect());
    // steps[v] brings schema v to v + 1, so steps[0] builds schema 1 in an empty database;
    // migrations() must supply at least kSchemaVersion steps. A failing step ends the body with an
    // error and in_write rolls the transaction back.
    for (int v = version.value; v < target; ++v) {
      StoreStatus status = db_->execute_script(steps[v]);
      if (!status.ok())
        return {"cannot bring " + location_ + " to schema " + std::to_string(v + 1) + ": " + status.error};
    }
    return {};
  });
}

// Inserts one run and returns its id through RETURNING. schedule_slot is stored as null for a run
// that was not scheduled.
StoreResult<RunId> Store::begin_run(Tool tool, const Text& machine, std::int64_t started,
                                    const RunOrigin& origin) {
  std::lock_guard lock(mutex_);
  StoreResult<RunId> out;
  StoreStatus status = in_write([&]() -> StoreStatus {
    auto made = db_->query(
        "INSERT INTO runs (tool, machine, started, schedule_check, schedule_slot) VALUES ($1, $2, $3, $4, $5)"
        " RETURNING id",
        {std::string(tool_key(tool)), db_text(machine).value_or(""), std::to_string(started),
         db_message(origin.schedule_check),
         origin.scheduled() ? SqlValue(std::to_string(origin.schedule_slot)) : std::nullopt});
    // out.value is set only when the insert returned a row; the error, if any, travels through
    // in_write so a failure rolls back.
    if (made.ok() && !made.value.empty()) out.value = number_of(made.value[0][0]);
    return {made.error};
  });
  out.error = status.error;
  return out;
}

// Updating an id that matches no row is not an error here; only a failing statement is reported.
StoreStatus Store::end_run(RunId run, RunEnd end, std::int64_t ended) {
  std::lock_guard lock(mutex_);
  return in_write([&]() -> StoreStatus {
    return {db_->execute("UPDATE runs SET ended = $2, ending = $3 WHERE id = $1",
                         {std::to_string(run), std::to_string(ended), std::string(run_end_key(end))})
                .error};
  });
}

// An empty list returns before any transaction. The rows are built before the lock is taken, and
// all of them go in one transaction, so a failure keeps none.
StoreStatus Store::write_results(const std::vector<ItemResult>& results) {
  if (results.empty()) return {};
  std::vector<SqlRow> rows;
  rows.reserve(results.size());
  for (const ItemResult& r : results) rows.push_back(result_row(r));
  std::lock_guard lock(mutex_);
  return in_write([&] { return db_->append_rows("results", kWriteColumns, rows); });
}

// A conversion only: it takes no lock and runs no query.
std::vector<ItemResult> Store::read_results(const std::vector<SqlRow>& rows) {
  std::vector<ItemResult> out;
  out.reserve(rows.size());
  for (const SqlRow& row : rows) out.push_back(result_of(row));
  return out;
}

// Runs started at or after `since`, oldest first, each with its result count from a subquery; a
// null ending leaves end unset.
StoreResult<std::vector<RunRecord>> Store::runs(std::int64_t since) {
  std::lock_guard lock(mutex_);
  auto rows = db_->query(
      "SELECT id, tool, machine, started, ended, ending,"
      " (SELECT COUNT(*) FROM results r WHERE r.run_id = runs.id), schedule_check, schedule_slot"
      " FROM runs WHERE started >= $1 ORDER BY started, id",
      {std::to_string(since)});
  StoreResult<std::vector<RunRecord>> out;
  out.error = rows.error;
  for (const SqlRow& row : rows.value) {
    RunRecord run;
    run.id = number_of(row[0]);
    run.tool = tool_from_key(row[1].value_or("")).value_or(Tool::Inclusion);
    run.machine = text_of(row[2]);
    run.started = number_of(row[3]);
    run.ended = optional_number(row[4]);
    if (row[5]) run.end = from_key<RunEnd>(kRunEndKeys, *row[5]);
    run.results = number_of(row[6]);
    run.origin = {row[7].value_or(""), number_of(row[8])};
    out.value.push_back(std::move(run));
  }
  return out;
}

// One item's results from `since` onward, oldest first (by at, then id).
StoreResult<std::vector<ItemResult>> Store::history(Tool tool, const Text& item, std::int64_t since) {
  std::lock_guard lock(mutex_);
  auto rows = db_->query("SELECT " + select_columns() +
                             " FROM results WHERE tool = $1 AND item = $2 AND at >= $3 ORDER BY at, id",
                         {std::string(tool_key(tool)), db_text(item).value_or(""), std::to_string(since)});
  return {read_results(rows.value), rows.error};
}

// Three picks per item: the newest result of any outcome and the two newest with values. After
// by_item, back() is the newest overall; walking from the newest back, the first result with
// values becomes current and the next previous. Every item found has at least its newest pick, so
// results is never empty, and an item with no values keeps current and previous empty.
StoreResult<std::vector<LatestResults>> Store::latest(Tool tool) {
  std::lock_guard lock(mutex_);
  auto rows = db_->query(
      per_item_sql({{OutcomeFilter::Any, 0}, {OutcomeFilter::WithValues, 0}, {OutcomeFilter::WithValues, 1}}),
      {std::string(tool_key(tool))});
  StoreResult<std::vector<LatestResults>> out;
  out.error = rows.error;
  for (auto& [key, results] : by_item(rows.value)) {
    LatestResults latest;
    latest.item = results.back().item;
    latest.last = results.back();
    for (auto r = results.rbegin(); r != results.rend(); ++r) {
      if (!has_values(r->outcome)) continue;
      if (!latest.current)
        latest.current = *r;
      else if (!latest.previous)
        latest.previous = *r;
    }
    out.value.push_back(std::move(latest));
  }
  return out;
}

// count is clamped to 1..50 (0 gives 1, 80 gives 50), and each pick adds one subquery per item to
// the SQL. Each item comes back with up to count passing results, oldest first.
StoreResult<std::vector<ItemHistory>> Store::recent(Tool tool, int count, OutcomeFilter filter) {
  count = std::clamp(count, 1, 50);
  std::vector<Pick> picks;
  for (int i = 0; i < count; ++i) picks.push_back({filter, i});
  std::lock_guard lock(mutex_);
  auto rows = db_->query(per_item_sql(picks), {std::string(tool_key(tool))});
  StoreResult<std::vector<ItemHistory>> out;
  out.error = rows.error;
  for (auto& [key, results] : by_item(rows.value)) {
    Text item = results.back().item;
    out.value.push_back({std::move(item), std::move(results)});
  }
  return out;
}

StoreResult<NewestResult> Store::newest() {
  std::lock_guard lock(mutex_);
  // Two subqueries: each MAX is then one index lookup (one query with both would scan).
  auto rows = db_->query("SELECT (SELECT MAX(id) FROM results), (SELECT MAX(at) FROM results)");
  StoreResult<NewestResult> out;
  out.error = rows.error;
  if (rows.ok() && !rows.value.empty())
    out.value = {number_of(rows.value[0][0]), number_of(rows.value[0][1])};
  return out;
}

// Starts from the defaults and overwrites the kinds stored in the table; on a query error the
// defaults come back together with the error.
StoreResult<std::vector<AlertRule>> Store::alert_rules() {
  std::lock_guard lock(mutex_);
  auto rows = db_->query("SELECT rule, enabled, value FROM alert_rules");
  StoreResult<std::vector<AlertRule>> out{default_alert_rules(), rows.error};
  for (const SqlRow& row : rows.value) {
    const std::optional<AlertKind> kind = alert_from_key(row[0].value_or(""));
    if (!kind) continue;  // a rule of a newer program
    AlertRule& rule = out.value[static_cast<int>(*kind)];
    rule.enabled = number_of(row[1]) != 0;
    rule.value = static_cast<int>(number_of(row[2]));
  }
  return out;
}

// Upserts each rule by its key in one transaction; one failure rolls back every rule in this call.
StoreStatus Store::save_alert_rules(const std::vector<AlertRule>& rules) {
  std::lock_guard lock(mutex_);
  return in_write([&]() -> StoreStatus {
    for (const AlertRule& rule : rules) {
      auto saved = db_->execute(
          "INSERT INTO alert_rules (rule, enabled, value) VALUES ($1, $2, $3)"
          " ON CONFLICT (rule) DO UPDATE SET enabled = excluded.enabled, value = excluded.value",
          {std::string(alert_key(rule.kind)), rule.enabled ? "1" : "0", std::to_string(rule.value)});
      if (!saved.ok()) return {saved.error};
    }
    return {};
  });
}

// Whoever inserts first owns the slot: ON CONFLICT DO NOTHING changes 0 rows when the same
// check_line, shard and slot is already claimed, so exactly 1 change means this caller won. A
// claimed time of 0 is stamped with now.
StoreResult<bool> Store::claim_schedule_slot(const ScheduleClaim& claim) {
  std::lock_guard lock(mutex_);
  StoreResult<bool> out;
  StoreStatus status = in_write([&]() -> StoreStatus {
    auto taken = db_->execute(
        "INSERT INTO schedule_claims (check_line, shard, slot, machine, claimed) VALUES ($1, $2, $3, $4, $5)"
        " ON CONFLICT (check_line, shard, slot) DO NOTHING",
        {claim.check, claim.shard, std::to_string(claim.slot), db_text(claim.machine).value_or(""),
         std::to_string(claim.claimed ? claim.claimed : now_seconds())});
    out.value = taken.ok() && taken.value == 1;
    return {taken.error};
  });
  out.error = status.error;
  // Any error, including a failed commit after a successful insert, reports the slot as not won.
  if (!out.ok()) out.value = false;
  return out;
}

// Records the finish time (now when unset) and exit status, and copies the ending of the newest
// run (highest id) with origin's schedule_check and this slot; with no such run the ending becomes
// null.
StoreStatus Store::finish_schedule_claim(const ScheduleClaim& claim, const RunOrigin& origin) {
  std::lock_guard lock(mutex_);
  return in_write([&]() -> StoreStatus {
    return {db_->execute("UPDATE schedule_claims SET finished = $4, exit_status = $5,"
                         " ending = (SELECT ending FROM runs WHERE schedule_check = $6 AND schedule_slot = $3"
                         " ORDER BY id DESC LIMIT 1)"
                         " WHERE check_line = $1 AND shard = $2 AND slot = $3",
                         {claim.check, claim.shard, std::to_string(claim.slot),
                          std::to_string(claim.finished.value_or(now_seconds())),
                          claim.exit_status ? SqlValue(std::to_string(*claim.exit_status)) : std::nullopt,
                          origin.schedule_check})
                .error};
  });
}

// For each check_line and shard, the claims with the latest claimed second, ordered by slot.
StoreResult<std::vector<ScheduleClaim>> Store::last_schedule_claims() {
  std::lock_guard lock(mutex_);
  auto rows = db_->query(
      "SELECT check_line, shard, slot, machine, claimed, finished, exit_status, ending FROM schedule_claims c"
      " WHERE claimed = (SELECT MAX(claimed) FROM schedule_claims d"
      " WHERE d.check_line = c.check_line AND d.shard = c.shard)"
      " ORDER BY check_line, shard, slot");
  StoreResult<std::vector<ScheduleClaim>> out;
  out.error = rows.error;
  for (const SqlRow& row : rows.value) {
    ScheduleClaim claim;
    claim.check = row[0].value_or("");
    claim.shard = row[1].value_or("");
    claim.slot = number_of(row[2]);
    claim.machine = text_of(row[3]);
    claim.claimed = number_of(row[4]);
    claim.finished = optional_number(row[5]);
    if (row[6]) claim.exit_status = static_cast<int>(number_of(row[6]));
    if (row[7]) claim.end = from_key<RunEnd>(kRunEndKeys, *row[7]);
    // Two claims in the same second: the later slot is the newer run.
    if (!out.value.empty() && out.value.back().check == claim.check && out.value.back().shard == claim.shard)
      out.value.back() = std::move(claim);
    else
      out.value.push_back(std::move(claim));
  }
  return out;
}

// Results older than the cutoff go first, then runs started before it that have no results left.
// In the other order, a run's old results would still exist and keep the run. A run that still has
// newer results stays. The two counts are the rows each statement deleted.
StoreResult<PruneCounts> Store::prune(std::int64_t before) {
  std::lock_guard lock(mutex_);
  StoreResult<PruneCounts> out;
  const std::string cutoff = std::to_string(before);
  StoreStatus status = in_write([&]() -> StoreStatus {
    auto results = db_->execute("DELETE FROM results WHERE at < $1", {cutoff});
    if (!results.ok()) return {results.error};
    auto runs = db_->execute(
        "DELETE FROM runs WHERE started < $1 AND NOT EXISTS (SELECT 1 FROM results r WHERE r.run_id = "
        "runs.id)",
        {cutoff});
    if (!runs.ok()) return {runs.error};
    out.value = {results.value, runs.value};
    return {};
  });
  if (!status.ok()) return {{}, status.error};
  return out;
}

// A given address is used as it is. Otherwise the first line of database.conf that is not blank
// and not a # comment is used, trimmed of spaces, tabs and CR; with no such line, results.db in
// the program folder.
Utf8 store_address(const Utf8& url_or_empty) {
  if (!url_or_empty.empty()) return url_or_empty;
  const std::string conf = program_path({"database.conf"});
  const Bytes text = read_line_file(conf);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    // A relative file in the configuration lies in the program folder.
    if (!is_postgres_url(line) && line.find("://") == std::string::npos && !line.starts_with("sqlite:") &&
        !line.starts_with("/"))
      line = program_path({line});
    return line;
  }
  return program_path({"results.db"});
}

namespace {

bool is_unknown_kind(const std::string& address) {
  return !is_postgres_url(address) && address.find("://") != std::string::npos &&
         !address.starts_with("sqlite://");
}

std::string sqlite_path(std::string address) {
  if (address.starts_with("sqlite://"))
    address.erase(0, 9);
  else if (address.starts_with("sqlite:"))
    address.erase(0, 7);
  return address;
}

}  // namespace

Utf8 store_location(const Utf8& address) {
  if (is_postgres_url(address)) return "PostgreSQL " + detail::postgres_location(address);
  if (is_unknown_kind(address)) return "unknown kind of store " + address;
  return "SQLite file " + sqlite_path(address);
}

// Only an existing SQLite file opened with read_only takes the read-only path: it must already be
// at kSchemaVersion and is never migrated. Every other store opened here goes on to migrate up to
// options.schema_limit.
StoreResult<std::unique_ptr<Store>> open_store(const Utf8& url_or_empty, const StoreOptions& options) {
  const std::string address = store_address(url_or_empty);
  if (is_unknown_kind(address))
    return {nullptr, "unknown kind of store: " + address + " (expected postgresql://... or an SQLite file)"};
  std::string error;
  std::unique_ptr<detail::SqlConnection> connection;
  const std::string location = store_location(address);
  bool read_only = false;
  if (is_postgres_url(address)) {
    connection = detail::open_postgres(address, options, error);
  } else {
    const std::string path = sqlite_path(address);
    // A file not there yet is made as usual (and reads as empty).
    read_only = options.read_only && ::access(path.c_str(), F_OK) == 0;
    StoreOptions sqlite_options = options;
    sqlite_options.read_only = read_only;
    connection = detail::open_sqlite(path, sqlite_options, error);
  }
  if (!connection) return {nullptr, error};
  auto store = std::make_unique<Store>(std::move(connection), location);
  if (read_only) {
    // Read as it is: a store that is not at this program's schema cannot be brought there.
    StoreResult<int> version = store->schema_version();
    if (!version.ok()) return {nullptr, version.error};
    if (version.value != kSchemaVersion)
      return {nullptr,
              location + " has schema " + std::to_string(version.value) +
                  " and can only be read here; open it once where it can be written to bring it to schema " +
                  std::to_string(kSchemaVersion)};
    return {std::move(store), ""};
  }
  StoreStatus migrated = store->migrate(options.schema_limit);
  if (!migrated.ok()) return {nullptr, migrated.error};
  return {std::move(store), ""};
}

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The buffer starts zeroed and gethostname gets one byte less than its size, so the name stays
// terminated even when cut short; it is then converted with gbk.
Text machine_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "unknown";
  return gbk(name);
}

// Trims ASCII and wide spaces at both ends, drops one leading `about` marker and trims again, then
// reads digits and ignores commas anywhere. "约 1,234 " gives 1234, while "1 234", "" and ",," give
// nullopt. More than 18 digits also gives nullopt, since 18 nines still fit in int64.
std::optional<std::int64_t> parse_count(const Text& text) {
  static const Text about = gbk("约"), wide_space = gbk("　");
  std::string_view t = text;
  auto trim = [&] {
    for (bool changed = true; changed;) {
      changed = false;
      for (std::string_view space : {std::string_view(" "), std::string_view(wide_space)}) {
        if (t.starts_with(space)) t.remove_prefix(space.size()), changed = true;
        if (t.ends_with(space)) t.remove_suffix(space.size()), changed = true;
      }
    }
  };
  trim();
  if (t.starts_with(about)) t.remove_prefix(about.size());
  trim();
  std::int64_t n = 0;
  int digits = 0;
  for (char c : t) {
    if (c == ',') continue;
    if (c < '0' || c > '9' || ++digits > 18) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (digits == 0) return std::nullopt;
  return n;
}

}  // namespace tessaly::store
