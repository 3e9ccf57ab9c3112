// One contract for the results store, run against both backends: an SQLite file in a temporary
// folder, and a fresh schema in the PostgreSQL cluster named by TESSALY_TEST_PG_URL (scripts/
// test.sh starts a throw-away one). Other processes are real ones (fork): two writers at once, a
// writer killed mid-batch.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "core/store/recorder.h"
#include "core/store/store.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "monitor/alerts.h"
#include "monitor/monitor.h"
#include "support/fresh_services.h"

namespace tessaly::store {
namespace {

using test::eventually;
using namespace std::chrono_literals;

enum class Backend { Sqlite, Postgres };

const char* pg_url() { return std::getenv("TESSALY_TEST_PG_URL"); }

// A connection of its own to the store's database, beside the store: to look at what is stored,
// to alter it behind the store's back, and to hold a lock as another program would.
class RawDatabase {
 public:
  RawDatabase(Backend backend, const std::string& address) : backend_(backend) {
    if (backend == Backend::Sqlite) {
      EXPECT_EQ(sqlite3_open(address.c_str(), &sqlite_), SQLITE_OK);
    } else {
      pg_ = PQconnectdb(address.c_str());
      EXPECT_EQ(PQstatus(pg_), CONNECTION_OK) << PQerrorMessage(pg_);
      PQsetNoticeProcessor(
          pg_, [](void*, const char*) {}, nullptr);
    }
  }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;
  ~RawDatabase() {
    if (sqlite_) sqlite3_close(sqlite_);
    if (pg_) PQfinish(pg_);
  }

  void exec(const std::string& sql) {
    if (backend_ == Backend::Sqlite) {
      char* message = nullptr;
      EXPECT_EQ(sqlite3_exec(sqlite_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
          << sql << ": " << message;
      sqlite3_free(message);
    } else {
      PGresult* result = PQexec(pg_, sql.c_str());
      EXPECT_TRUE(PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK)
          << sql << ": " << PQresultErrorMessage(result);
      PQclear(result);
    }
  }

  // The first column of the first row ("" for none or NULL).
  std::string scalar(const std::string& sql) {
    std::string out;
    if (backend_ == Backend::Sqlite) {
      sqlite3_stmt* stmt = nullptr;
      EXPECT_EQ(sqlite3_prepare_v2(sqlite_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
          << sqlite3_errmsg(sqlite_);
      if (stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      sqlite3_finalize(stmt);
    } else {
      PGresult* result = PQexec(pg_, sql.c_str());
      EXPECT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << sql << ": " << PQresultErrorMessage(result);
      if (PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)) out = PQgetvalue(result, 0, 0);
      PQclear(result);
    }
    return out;
  }

  // Takes the lock a writer needs and keeps it until release() (another program mid-write).
  void hold_write_lock() {
    exec(backend_ == Backend::Sqlite ? "BEGIN IMMEDIATE"
                                     : "BEGIN; LOCK TABLE results, runs IN EXCLUSIVE MODE");
  }
  void release() { exec("ROLLBACK"); }

 private:
  Backend backend_;
  sqlite3* sqlite_ = nullptr;
  PGconn* pg_ = nullptr;
};

class StoreContract : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Sqlite) {
      address = folder.file("results.db");
      return;
    }
    if (!pg_url())
      GTEST_SKIP() << "TESSALY_TEST_PG_URL is not set, so there is no PostgreSQL server to test against; "
                      "scripts/test.sh starts a throw-away cluster (scripts/pg-test-cluster.sh) and sets it";
    static std::atomic<int> counter{0};
    schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    RawDatabase(Backend::Postgres, pg_url()).exec("CREATE SCHEMA " + schema);
    address = with_pg_options(pg_url(), "-c search_path=" + schema);
  }
  void TearDown() override {
    if (!schema.empty()) RawDatabase(Backend::Postgres, pg_url()).exec("DROP SCHEMA " + schema + " CASCADE");
  }

  // A libpq URL with server options added (its "options" parameter, percent-encoded).
  static std::string with_pg_options(const std::string& url, const std::string& options) {
    std::string encoded;
    for (char c : options) encoded += c == ' ' ? "%20" : c == '=' ? "%3D" : std::string(1, c);
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=" + encoded;
  }

  std::unique_ptr<Store> open(StoreOptions options = {}) {
    auto opened = open_store(address, options);
    EXPECT_TRUE(opened.ok()) << opened.error;
    return std::move(opened.value);
  }
  RawDatabase raw() { return RawDatabase(GetParam(), address); }

  static ItemResult inclusion(const std::string& domain, std::int64_t at, std::optional<std::int64_t> total,
                              Outcome outcome = Outcome::Result, RunId run = 0) {
    ItemResult r;
    r.tool = Tool::Inclusion;
    r.item = domain;
    r.at = at;
    r.outcome = outcome;
    r.total = total;
    r.day = total ? std::optional<std::int64_t>(*total / 10) : std::nullopt;
    r.run = run;
    return r;
  }

  test::FreshServices<> services;
  const test::TempFolder& folder = services.folder();  // the program folder
  std::string address;
  std::string schema;
};

INSTANTIATE_TEST_SUITE_P(Backends, StoreContract, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& backend) {
                           return backend.param == Backend::Sqlite ? "Sqlite" : "Postgres";
                         });

TEST_P(StoreContract, KeepsRunsAndEveryToolsValuesAsGiven) {
  auto store = open();
  ASSERT_TRUE(store);
  auto run = store->begin_run(Tool::Whois, gbk("机器-1"), 1000);
  ASSERT_TRUE(run.ok()) << run.error;

  std::vector<ItemResult> written(5);
  written[0].tool = Tool::Access;
  written[0].item = gbk("例子.中国");
  written[0].reachable = true;
  written[0].title = gbk("百度一下，你就知道 \"引号\" 'x'");
  written[1].tool = Tool::Whois;
  written[1].item = "example.com";
  written[1].registrar = gbk("阿里云计算有限公司");
  written[1].created = "2001-02-03";
  written[1].updated = "2024-05-06";
  written[1].expires = gbk("2030年04月05日");
  written[2].tool = Tool::Rank;
  written[2].item = "example.com";
  written[2].outcome = Outcome::Empty;
  written[2].rank_rows = 2;
  written[2].keywords = gbk("关键词一\r\n带\t制表\\反斜杠");  // COPY's separators inside a text
  // A failure keeps its reason and none of the values it was handed.
  written[3].tool = Tool::Ip;
  written[3].item = "down.example";
  written[3].outcome = Outcome::Failed;
  written[3].detail = "HTTP 502";
  written[3].ip = "1.2.3.4";
  written[4].tool = Tool::Push;
  written[4].item = "http://example.com/a.html";
  written[4].status = "not same site";
  for (std::size_t i = 0; i < written.size(); ++i) {
    written[i].run = run.value;
    written[i].at = 2000 + static_cast<std::int64_t>(i);
  }
  ASSERT_TRUE(store->write_results(written).ok());
  ASSERT_TRUE(store->end_run(run.value, RunEnd::Stopped, 3000).ok());

  auto access = store->history(Tool::Access, gbk("例子.中国"));
  ASSERT_EQ(access.value.size(), 1u) << access.error;
  EXPECT_EQ(access.value[0].title, written[0].title);
  EXPECT_EQ(access.value[0].reachable, true);
  EXPECT_EQ(access.value[0].run, run.value);
  EXPECT_EQ(access.value[0].at, 2000);
  auto whois = store->history(Tool::Whois, "example.com").value;
  ASSERT_EQ(whois.size(), 1u);
  EXPECT_EQ(whois[0].registrar, written[1].registrar);
  EXPECT_EQ(whois[0].created, "2001-02-03");
  EXPECT_EQ(whois[0].updated, "2024-05-06");
  EXPECT_EQ(whois[0].expires, written[1].expires);
  EXPECT_FALSE(whois[0].total.has_value());
  auto rank = store->history(Tool::Rank, "example.com").value;
  ASSERT_EQ(rank.size(), 1u);
  EXPECT_EQ(rank[0].outcome, Outcome::Empty);
  EXPECT_EQ(rank[0].keywords, written[2].keywords);
  EXPECT_EQ(rank[0].rank_rows, 2);
  auto failed = store->history(Tool::Ip, "down.example").value;
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].outcome, Outcome::Failed);
  EXPECT_EQ(failed[0].detail, "HTTP 502");
  EXPECT_EQ(failed[0].ip, "");
  EXPECT_EQ(store->history(Tool::Push, "http://example.com/a.html").value.at(0).status, "not same site");

  auto runs = store->runs();
  ASSERT_EQ(runs.value.size(), 1u) << runs.error;
  EXPECT_EQ(runs.value[0].tool, Tool::Whois);
  EXPECT_EQ(runs.value[0].machine, gbk("机器-1"));
  EXPECT_EQ(runs.value[0].started, 1000);
  EXPECT_EQ(runs.value[0].ended, 3000);
  EXPECT_EQ(runs.value[0].end, RunEnd::Stopped);
  EXPECT_EQ(runs.value[0].results, 5);

  // Other programs reading the database see UTF-8 and the stored names of tools and outcomes.
  RawDatabase db = raw();
  EXPECT_EQ(db.scalar("SELECT title FROM results WHERE tool = 'access'"), "百度一下，你就知道 \"引号\" 'x'");
  EXPECT_EQ(db.scalar("SELECT outcome FROM results WHERE tool = 'ip'"), "failed");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM results WHERE tool = 'ip' AND ip IS NULL"), "1");
}

TEST_P(StoreContract, LatestGivesEachItemsNewestCheckAndTheTwoNewestWithValues) {
  auto store = open();
  const RunId run = store->begin_run(Tool::Inclusion, "m", 1).value;
  struct Step {
    std::int64_t at;
    Outcome outcome;
  };
  struct Case {
    std::string item;
    std::vector<Step> steps;                              // written in this order
    std::optional<std::int64_t> last, current, previous;  // by the total written (= at)
  };
  const std::vector<Case> cases = {
      {"one.com", {{10, Outcome::Result}}, 10, 10, {}},
      {"newest-written-first.com",
       {{30, Outcome::Result}, {10, Outcome::Result}, {20, Outcome::Result}},
       30,
       30,
       20},
      {"failed-last.com", {{10, Outcome::Result}, {20, Outcome::Empty}, {30, Outcome::Failed}}, 30, 20, 10},
      {"limited-between.com",
       {{10, Outcome::Result}, {20, Outcome::RateLimited}, {30, Outcome::Result}, {40, Outcome::RateLimited}},
       40,
       30,
       10},
      {"only-failures.com", {{10, Outcome::Failed}, {20, Outcome::RateLimited}}, 20, {}, {}},
  };
  std::vector<ItemResult> all;
  for (const Case& c : cases)
    for (const Step& s : c.steps) all.push_back(inclusion(c.item, s.at, s.at, s.outcome, run));
  // Two checks in the same second: the one written later is the newer.
  all.push_back(inclusion("same-second.com", 50, 1, Outcome::Result, run));
  all.push_back(inclusion("same-second.com", 50, 2, Outcome::Result, run));
  ItemResult other_tool = inclusion("one.com", 99, {}, Outcome::Result, run);
  other_tool.tool = Tool::Access;
  all.push_back(other_tool);
  ASSERT_TRUE(store->write_results(all).ok());

  auto latest = store->latest(Tool::Inclusion);
  ASSERT_TRUE(latest.ok()) << latest.error;
  std::map<std::string, LatestResults> by_item;
  for (const LatestResults& l : latest.value) by_item[l.item] = l;
  ASSERT_EQ(by_item.size(), cases.size() + 1);
  auto at_of = [](const std::optional<ItemResult>& r) {
    return r ? std::optional<std::int64_t>(r->at) : std::nullopt;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const LatestResults& l = by_item[c.item];
    EXPECT_EQ(at_of(l.last), c.last);
    EXPECT_EQ(at_of(l.current), c.current);
    EXPECT_EQ(at_of(l.previous), c.previous);
    if (l.current) {
      EXPECT_EQ(l.current->total, c.current);  // values come with it
    }
  }
  EXPECT_EQ(by_item["same-second.com"].current->total, 2);
  EXPECT_EQ(by_item["same-second.com"].previous->total, 1);

  // recent(): the newest n of those that pass the filter, oldest first.
  auto recent = [&](int n, OutcomeFilter filter) {
    std::vector<std::int64_t> ats;
    for (const ItemHistory& h : store->recent(Tool::Inclusion, n, filter).value)
      if (h.item == "limited-between.com")
        for (const ItemResult& r : h.results) ats.push_back(r.at);
    return ats;
  };
  EXPECT_EQ(recent(3, OutcomeFilter::Any), (std::vector<std::int64_t>{20, 30, 40}));
  EXPECT_EQ(recent(3, OutcomeFilter::WithValues), (std::vector<std::int64_t>{10, 30}));
  EXPECT_EQ(recent(1, OutcomeFilter::Checked), (std::vector<std::int64_t>{30}));
  EXPECT_EQ(store->recent(Tool::Inclusion, 2, OutcomeFilter::Any).value.size(), cases.size() + 1);
}

// The newest result (what "no fresh data" and the window's polling look at): none in a new
// store, then the highest id and the latest time, whichever run wrote them.
TEST_P(StoreContract, TheNewestResultIsTheHighestIdAndTheLatestTime) {
  auto store = open();
  auto none = store->newest();
  ASSERT_TRUE(none.ok()) << none.error;
  EXPECT_EQ(none.value.id, 0);
  EXPECT_EQ(none.value.at, 0);
  const RunId run = store->begin_run(Tool::Inclusion, "m", 50).value;
  ASSERT_TRUE(store->write_results({inclusion("a.com", 300, 1, Outcome::Result, run)}).ok());
  ASSERT_TRUE(store->write_results({inclusion("b.com", 200, 1, Outcome::Failed, run)}).ok());
  auto newest = store->newest();
  ASSERT_TRUE(newest.ok()) << newest.error;
  EXPECT_EQ(newest.value.at, 300);
  const auto b = store->history(Tool::Inclusion, "b.com").value;
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(newest.value.id, b[0].id);
}

TEST_P(StoreContract, PruneRemovesOldResultsThenTheRunsLeftEmpty) {
  auto store = open();
  const RunId old_run = store->begin_run(Tool::Inclusion, "m", 50).value;
  const RunId spanning = store->begin_run(Tool::Inclusion, "m", 150).value;
  const RunId running = store->begin_run(Tool::Inclusion, "m", 250).value;
  ASSERT_TRUE(store
                  ->write_results({inclusion("a.com", 100, 1, Outcome::Result, old_run),
                                   inclusion("a.com", 200, 2, Outcome::Result, spanning),
                                   inclusion("a.com", 300, 3, Outcome::Result, spanning)})
                  .ok());
  auto pruned = store->prune(250);
  ASSERT_TRUE(pruned.ok()) << pruned.error;
  EXPECT_EQ(pruned.value.results, 2);
  EXPECT_EQ(pruned.value.runs, 1);
  auto left = store->history(Tool::Inclusion, "a.com").value;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].at, 300);
  std::vector<RunId> runs;
  for (const RunRecord& r : store->runs().value) runs.push_back(r.id);
  EXPECT_EQ(runs, (std::vector<RunId>{spanning, running}));
}

TEST_P(StoreContract, AlertRulesStartWithTheDefaultsAndKeepTheUsersChanges) {
  auto store = open();
  auto rules = store->alert_rules();
  ASSERT_TRUE(rules.ok()) << rules.error;
  ASSERT_EQ(rules.value.size(), default_alert_rules().size());
  for (std::size_t i = 0; i < rules.value.size(); ++i) {
    EXPECT_EQ(rules.value[i].kind, default_alert_rules()[i].kind);
    EXPECT_EQ(rules.value[i].enabled, true);
    EXPECT_EQ(rules.value[i].value, default_alert_rules()[i].value);
  }
  ASSERT_TRUE(
      store->save_alert_rules({{AlertKind::TitleChanged, false, 0}, {AlertKind::DayZero, true, 5}}).ok());
  raw().exec("INSERT INTO alert_rules (rule, enabled, value) VALUES ('a_newer_programs_rule', 1, 7)");
  store.reset();
  auto again = open()->alert_rules().value;
  ASSERT_EQ(again.size(), default_alert_rules().size());
  EXPECT_FALSE(again[static_cast<int>(AlertKind::TitleChanged)].enabled);
  EXPECT_EQ(again[static_cast<int>(AlertKind::DayZero)].value, 5);
  EXPECT_EQ(again[static_cast<int>(AlertKind::Expiry)].value, 30);
}

TEST_P(StoreContract, MonitoringShowsEachDomainsNewestValuesAndRaisesAlertsFromTheHistory) {
  auto store = open();
  constexpr std::int64_t kDay = 86'400, kNow = 20'000 * kDay;
  const RunId run = store->begin_run(Tool::Inclusion, "m", 0).value;
  std::vector<ItemResult> seed;
  auto add = [&](ItemResult r) {
    r.run = run;
    seed.push_back(std::move(r));
  };
  auto access = [&](const std::string& site, std::int64_t at, Outcome outcome, const std::string& title) {
    ItemResult r;
    r.tool = Tool::Access;
    r.item = site;
    r.at = at;
    r.outcome = outcome;
    r.reachable = !title.empty();
    r.title = gbk(title);
    add(r);
  };
  // drop.com: 1000 -> 400; zero.com: 24-hour count 0 on three days; calm.com: nothing happens.
  // The last inclusion run was two days ago, the other checks a day ago.
  for (int d = 1; d <= 3; ++d) {
    add(inclusion("drop.com", kNow - (5 - d) * kDay, d == 3 ? 400 : 1000));
    ItemResult zero = inclusion("zero.com", kNow - (5 - d) * kDay, 50);
    zero.day = 0;
    add(zero);
    add(inclusion("calm.com", kNow - (5 - d) * kDay, 500));
  }
  access("calm.com", kNow - 2 * kDay, Outcome::Result, "首页");
  access("calm.com", kNow - kDay, Outcome::Result, "首页");
  access("hijacked.com", kNow - 2 * kDay, Outcome::Result, "我的小站");
  access("hijacked.com", kNow - kDay, Outcome::Result, "澳门赌场");
  access("down.com", kNow - 3 * kDay, Outcome::Result, "首页");
  access("down.com", kNow - 2 * kDay, Outcome::Failed, "");
  access("down.com", kNow - kDay, Outcome::Empty, "");
  ItemResult whois;
  whois.tool = Tool::Whois;
  whois.item = "expiring.com";
  whois.at = kNow - kDay;
  whois.expires = "2024-10-06";  // kNow is 2024-10-04
  add(whois);
  for (bool censored : {false, true}) {
    ItemResult banned;
    banned.tool = Tool::Banned;
    banned.item = gbk("敏感词");
    banned.at = kNow - (censored ? 1 : 2) * kDay;
    banned.censored = censored;
    add(banned);
  }
  ASSERT_TRUE(store->write_results(seed).ok());

  auto rows = monitor::domain_rows(*store);
  ASSERT_TRUE(rows.ok()) << rows.error;
  std::vector<std::string> domains;
  for (const monitor::DomainRow& row : rows.value) domains.push_back(row.domain);
  EXPECT_EQ(domains, (std::vector<std::string>{"calm.com", "down.com", "drop.com", "expiring.com",
                                               "hijacked.com", "zero.com"}));
  const monitor::DomainRow& drop = rows.value[2];
  EXPECT_EQ(drop.inclusion.current->total, 400);
  EXPECT_EQ(monitor::count_change(drop.inclusion, &ItemResult::total), -600);
  EXPECT_EQ(rows.value[4].access.current->title, gbk("澳门赌场"));
  EXPECT_EQ(rows.value[3].whois.current->expires, "2024-10-06");

  auto alerts = monitor::find_alerts(*store, kNow);
  ASSERT_TRUE(alerts.ok()) << alerts.error;
  std::vector<std::pair<std::string, AlertKind>> raised;
  for (const monitor::Alert& a : alerts.value) raised.push_back({a.item, a.rule});
  const std::vector<std::pair<std::string, AlertKind>> expected = {
      {"down.com", AlertKind::Unreachable}, {"drop.com", AlertKind::InclusionDrop},
      {"expiring.com", AlertKind::Expiry},  {"hijacked.com", AlertKind::TitleChanged},
      {"zero.com", AlertKind::DayZero},     {gbk("敏感词"), AlertKind::NewlyCensored}};
  EXPECT_EQ(raised, expected);
  // Only the alerts of the last day: not those of the inclusion run two days ago.
  auto today = monitor::find_alerts(*store, kNow, kNow - kDay);
  EXPECT_EQ(today.value.size(), 4u);
  // A rule the user turned off raises nothing.
  ASSERT_TRUE(store->save_alert_rules({{AlertKind::TitleChanged, false, 0}}).ok());
  EXPECT_EQ(monitor::find_alerts(*store, kNow).value.size(), expected.size() - 1);

  auto history = monitor::domain_history(*store, "down.com");
  ASSERT_TRUE(history.ok()) << history.error;
  std::vector<bool> down;
  for (const ItemResult& r : history.value.access) down.push_back(monitor::is_unreachable(r));
  EXPECT_EQ(down, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(monitor::domain_history(*store, "drop.com").value.inclusion.size(), 3u);
}

// ---- Errors: a clear message, and nothing stored lost or half written ----

TEST_P(StoreContract, AStoreOfANewerProgramIsRefusedAndLeftAsItIs) {
  {
    auto store = open();
    const RunId run = store->begin_run(Tool::Inclusion, "m", 1).value;
    ASSERT_TRUE(store->write_results({inclusion("a.com", 5, 5, Outcome::Result, run)}).ok());
  }
  raw().exec("UPDATE schema_version SET version = 99");
  auto opened = open_store(address);
  EXPECT_FALSE(opened.value);
  EXPECT_TRUE(opened.error.starts_with("the store was written by a newer version")) << opened.error;
  EXPECT_NE(opened.error.find("99"), std::string::npos) << opened.error;
  EXPECT_EQ(raw().scalar("SELECT version FROM schema_version"), "99");
  EXPECT_EQ(raw().scalar("SELECT COUNT(*) FROM results"), "1");
}

// A version no program leaves (another writer's damage) used to index the migrations below
// their start and crash every client of a shared store.
TEST_P(StoreContract, ASchemaVersionBelowOneIsADamagedStore) {
  open();
  for (const char* version : {"-5", "0", "-2147483648"}) {
    SCOPED_TRACE(version);
    raw().exec(std::string("UPDATE schema_version SET version = ") + version);
    for (bool read_only : {false, true}) {
      auto opened = open_store(address, {.read_only = read_only});
      EXPECT_FALSE(opened.value);
      EXPECT_NE(opened.error.find("is damaged: its schema version is "), std::string::npos) << opened.error;
      EXPECT_NE(opened.error.find("not one of 1.." + std::to_string(kSchemaVersion)), std::string::npos);
    }
  }
  raw().exec("DELETE FROM schema_version");
  EXPECT_NE(open_store(address).error.find("its schema version is missing"), std::string::npos);
}

TEST_P(StoreContract, AStoreThatCannotBeOpenedSaysWhy) {
  struct Case {
    std::string name, address, says;
  };
  std::vector<Case> cases;
  if (GetParam() == Backend::Sqlite) {
    ASSERT_TRUE(write_file(folder.file("notes.txt"), std::string(5000, 'x')));
    ASSERT_TRUE(make_dir(folder.file("a-folder")));
    cases = {{"a text file", folder.file("notes.txt"), "is not a results store"},
             {"a folder", folder.file("a-folder"), "cannot open"},
             {"in a missing folder", folder.file("missing/results.db"), "cannot open"}};
  } else {
    cases = {{"no server at the socket", "postgresql:///tessaly?host=" + folder.file("no-server"),
              "cannot connect to the PostgreSQL store"},
             {"a database that does not exist", with_pg_options(pg_url(), "") + "&dbname=no_such_database",
              "cannot connect to the PostgreSQL store"},
             {"a password in the address stays out of the message",
              "postgresql://someone:secret@localhost:1/db?host=" + folder.file("no-server"), "someone@"}};
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto opened = open_store(c.address);
    EXPECT_FALSE(opened.value);
    EXPECT_NE(opened.error.find(c.says), std::string::npos) << opened.error;
    EXPECT_EQ(opened.error.find("secret"), std::string::npos) << opened.error;
  }
  if (GetParam() == Backend::Sqlite) {
    EXPECT_EQ(read_file(folder.file("notes.txt")), std::string(5000, 'x'));
  }
}

TEST_P(StoreContract, ALockedStoreWaitsItsTimeOutThenSaysSoAndLosesNothing) {
  auto store = open({.busy_timeout_ms = 200});
  const RunId run = store->begin_run(Tool::Inclusion, "m", 1).value;
  ASSERT_TRUE(store->write_results({inclusion("a.com", 1, 1, Outcome::Result, run)}).ok());
  RawDatabase other = raw();
  other.hold_write_lock();
  const auto before = std::chrono::steady_clock::now();
  StoreStatus blocked = store->write_results({inclusion("a.com", 2, 2, Outcome::Result, run)});
  EXPECT_GE(std::chrono::steady_clock::now() - before, 150ms);  // it did wait
  EXPECT_NE(blocked.error.find("is locked by another"), std::string::npos) << blocked.error;
  EXPECT_NE(blocked.error.find("0.2 s"), std::string::npos) << blocked.error;
  // Reading goes on while another program writes.
  EXPECT_EQ(store->history(Tool::Inclusion, "a.com").value.size(), 1u);
  other.release();
  ASSERT_TRUE(store->write_results({inclusion("a.com", 3, 3, Outcome::Result, run)}).ok());
  std::vector<std::int64_t> totals;
  for (const ItemResult& r : store->history(Tool::Inclusion, "a.com").value) totals.push_back(*r.total);
  EXPECT_EQ(totals, (std::vector<std::int64_t>{1, 3}));
}

// A real full disk: the SQLite file, or the PostgreSQL tables (a tablespace), on a small tmpfs
// mounted for the test (root only; skipped otherwise).
TEST_P(StoreContract, AFullDiskSaysSoAndKeepsTheEarlierBatchesWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: no tmpfs can be mounted for the full-disk test";
  const std::string disk = folder.file("disk");
  ASSERT_TRUE(make_dir(disk));
  std::string mount_options = "size=512k";  // the empty schema takes a good part of it
  const passwd* server_user = ::getpwnam("postgres");
  if (GetParam() == Backend::Postgres) {
    if (!server_user) GTEST_SKIP() << "no postgres user to own the tablespace";
    mount_options += ",mode=0700,uid=" + std::to_string(server_user->pw_uid) +
                     ",gid=" + std::to_string(server_user->pw_gid);
    ::chmod(folder.path().c_str(), 0755);  // the server walks into it
  }
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, mount_options.c_str()) != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  std::string tablespace;
  if (GetParam() == Backend::Sqlite) {
    address = disk + "/results.db";
  } else {
    tablespace = "ts_" + schema;
    RawDatabase(Backend::Postgres, pg_url())
        .exec("CREATE TABLESPACE " + tablespace + " LOCATION '" + disk + "'");
    address = with_pg_options(pg_url(), "-c search_path=" + schema + " -c default_tablespace=" + tablespace);
  }
  {
    auto store = open();
    ASSERT_TRUE(store);
    const RunId run = store->begin_run(Tool::Access, "m", 1).value;
    auto batch = [&](int b, int size) {
      std::vector<ItemResult> rows;
      for (int i = 0; i < size; ++i) {
        ItemResult r;
        r.tool = Tool::Access;
        r.item = "b" + std::to_string(b) + "-" + std::to_string(i) + ".com";
        r.reachable = true;
        r.title = std::string(200, 't');
        r.at = 10;
        r.run = run;
        rows.push_back(std::move(r));
      }
      return rows;
    };
    ASSERT_TRUE(store->write_results(batch(0, 100)).ok());
    StoreStatus full;
    for (int b = 1; b < 100 && full.ok(); ++b) full = store->write_results(batch(b, 400));
    EXPECT_NE(full.error.find("full"), std::string::npos) << full.error;
  }
  // Every batch in the store is whole, the first among them; the store opens and takes more.
  auto store = open();
  ASSERT_TRUE(store);
  std::map<std::string, int> per_batch;
  for (const LatestResults& l : store->latest(Tool::Access).value)
    ++per_batch[l.item.substr(0, l.item.find('-'))];
  EXPECT_EQ(per_batch["b0"], 100);
  for (const auto& [batch, count] : per_batch)
    if (batch != "b0") {
      EXPECT_EQ(count, 400) << batch;
    }
  store.reset();
  if (!tablespace.empty()) {
    RawDatabase admin(Backend::Postgres, pg_url());
    admin.exec("DROP SCHEMA " + schema + " CASCADE");
    admin.exec("DROP TABLESPACE " + tablespace);
    schema.clear();
  }
}

TEST_P(StoreContract, AMigrationFromTheFirstSchemaKeepsTheData) {
  {
    auto first = open({.schema_limit = 1});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->schema_version().value, 1);
    EXPECT_FALSE(first->alert_rules().ok());  // version 1 had no alert rules
    // What the first version wrote, as it wrote it (this program writes columns it did not have).
    RawDatabase db = raw();
    const std::string run = db.scalar(
        "INSERT INTO runs (tool, machine, started, ended, ending) VALUES ('access', '旧机器', 100, 200, "
        "'done')"
        " RETURNING id");
    ASSERT_FALSE(run.empty());
    db.exec("INSERT INTO results (run_id, tool, item, at, outcome, reachable, title) VALUES (" + run +
            ", 'access', 'a.com', 150, 'result', 1, '标题')");
    db.exec("INSERT INTO results (run_id, tool, item, at, outcome, total, day) VALUES (" + run +
            ", 'inclusion', 'a.com', 160, 'result', 42, 4)");
  }
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->schema_version().value, kSchemaVersion);
  auto access = store->history(Tool::Access, "a.com").value;
  ASSERT_EQ(access.size(), 1u);
  EXPECT_EQ(access[0].title, gbk("标题"));
  EXPECT_EQ(store->history(Tool::Inclusion, "a.com").value.at(0).total, 42);
  auto runs = store->runs().value;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].machine, gbk("旧机器"));
  EXPECT_EQ(runs[0].end, RunEnd::Done);
  EXPECT_EQ(runs[0].results, 2);
  EXPECT_FALSE(runs[0].origin.scheduled());
  EXPECT_EQ(store->alert_rules().value[0].value, 50);
  // Writing goes on where the first version left off.
  EXPECT_TRUE(store->write_results({inclusion("a.com", 300, 43, Outcome::Result, runs[0].id)}).ok());
  EXPECT_EQ(store->latest(Tool::Inclusion).value.at(0).previous->total, 42);
}

TEST_P(StoreContract, AScheduleSlotIsClaimedOnceAndKeepsHowItsRunEnded) {
  auto store = open();
  ScheduleClaim claim{.check = "daily 06:00 inclusion /lists/a.txt",
                      .shard = "",
                      .slot = 6000,
                      .machine = "m1",
                      .claimed = 6010};
  EXPECT_TRUE(store->claim_schedule_slot(claim).value);
  // The same slot again, from another machine: taken. Another shard or slot is a claim of its own.
  ScheduleClaim again = claim;
  again.machine = "m2";
  auto second = store->claim_schedule_slot(again);
  EXPECT_TRUE(second.ok()) << second.error;
  EXPECT_FALSE(second.value);
  ScheduleClaim shard = claim;
  shard.shard = "2/3";
  EXPECT_TRUE(store->claim_schedule_slot(shard).value);

  // The run the check recorded carries its line and slot; the claim takes its ending.
  const RunOrigin origin{"daily 06:00 inclusion /lists/a.txt", 6000};
  const RunId run = store->begin_run(Tool::Inclusion, "m1", 6011, origin).value;
  ASSERT_TRUE(store->end_run(run, RunEnd::Done, 6020).ok());
  claim.finished = 6021;
  claim.exit_status = 1;
  ASSERT_TRUE(store->finish_schedule_claim(claim, origin).ok());
  auto runs = store->runs().value;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].origin.schedule_check, origin.schedule_check);
  EXPECT_EQ(runs[0].origin.schedule_slot, 6000);

  // A later slot becomes the check's last claim; it has not ended yet.
  ScheduleClaim later = claim;
  later.slot = 92400;
  later.claimed = 92401;
  later.finished.reset();
  later.exit_status.reset();
  auto before_later = store->last_schedule_claims().value;
  ASSERT_EQ(before_later.size(), 2u);
  const ScheduleClaim& first = before_later[0].shard.empty() ? before_later[0] : before_later[1];
  EXPECT_EQ(first.slot, 6000);
  EXPECT_EQ(first.machine, "m1");
  EXPECT_EQ(first.finished, 6021);
  EXPECT_EQ(first.exit_status, 1);
  EXPECT_EQ(first.end, RunEnd::Done);
  EXPECT_TRUE(store->claim_schedule_slot(later).value);
  auto last = store->last_schedule_claims().value;
  ASSERT_EQ(last.size(), 2u);
  const ScheduleClaim& newest = last[0].shard.empty() ? last[0] : last[1];
  EXPECT_EQ(newest.slot, 92400);
  EXPECT_FALSE(newest.finished);
  EXPECT_FALSE(newest.end);
}

TEST_P(StoreContract, TheAddressComesFromTheArgumentThenDatabaseConf) {
  // The configuration names this backend's store; an argument wins over it.
  const std::string conf_line = GetParam() == Backend::Sqlite ? "configured.db" : address;
  ASSERT_TRUE(
      write_file(program_path({"database.conf"}), "# the shared store\r\n\r\n  " + conf_line + "  \r\n"));
  auto configured = open_store("");
  ASSERT_TRUE(configured.ok()) << configured.error;
  EXPECT_TRUE(
      configured.value->location().starts_with(GetParam() == Backend::Sqlite ? "SQLite" : "PostgreSQL"))
      << configured.value->location();
  const RunId run = configured.value->begin_run(Tool::Ip, "m", 7).value;
  EXPECT_GT(run, 0);
  if (GetParam() == Backend::Sqlite) {
    EXPECT_TRUE(file_exists(program_path({"configured.db"})));
  }
  auto given = open_store(GetParam() == Backend::Sqlite ? folder.file("given.db") : address);
  ASSERT_TRUE(given.ok()) << given.error;
  EXPECT_EQ(given.value->runs().value.size(), GetParam() == Backend::Sqlite ? 0u : 1u);
}

// ---- The recorder ----

RecorderOptions batches(std::size_t size, std::chrono::milliseconds interval, const Text& machine = "") {
  RecorderOptions options;
  options.batch_size = size;
  options.flush_interval = interval;
  options.machine = machine;
  return options;
}

TEST_P(StoreContract, TheRecorderWritesByCountByTimeAndAtTheEnd) {
  auto store = open();
  {
    Recorder recorder(*store, Tool::Inclusion, batches(10, 1h));
    for (int i = 0; i < 25; ++i) recorder.record(inclusion("c" + std::to_string(i) + ".com", 0, i));
    // Two full batches go out without waiting for the interval; the rest waits for the end.
    ASSERT_TRUE(eventually([&] { return recorder.stored() == 20; }));
    EXPECT_EQ(store->runs().value.at(0).end, std::nullopt);  // still running
    EXPECT_TRUE(recorder.finish(RunEnd::Done).ok());
    EXPECT_EQ(recorder.stored(), 25);
  }
  {
    Recorder recorder(*store, Tool::Ip, batches(1000, 20ms, gbk("甲")));
    ItemResult r;
    r.item = "t.com";
    r.ip = "10.0.0.1";
    recorder.record(r);
    ASSERT_TRUE(eventually([&] { return recorder.stored() == 1; }));  // by time
  }  // destroyed without finish: a stopped run
  auto runs = store->runs().value;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].tool, Tool::Inclusion);
  EXPECT_EQ(runs[0].results, 25);
  EXPECT_EQ(runs[0].end, RunEnd::Done);
  EXPECT_EQ(runs[0].machine, machine_name());
  EXPECT_EQ(runs[1].tool, Tool::Ip);
  EXPECT_EQ(runs[1].machine, gbk("甲"));
  EXPECT_EQ(runs[1].end, RunEnd::Stopped);
  auto ip = store->history(Tool::Ip, "t.com").value;
  ASSERT_EQ(ip.size(), 1u);
  EXPECT_EQ(ip[0].ip, "10.0.0.1");
  EXPECT_NEAR(static_cast<double>(ip[0].at), static_cast<double>(now_seconds()), 60);
}

TEST_P(StoreContract, TheRecorderKeepsItemsWhileTheStoreIsLockedAndReportsWhatItCouldNotWrite) {
  auto store = open({.busy_timeout_ms = 100});
  RawDatabase other = raw();
  other.hold_write_lock();
  {
    Recorder recorder(*store, Tool::Inclusion, batches(5, 50ms));
    for (int i = 0; i < 12; ++i) recorder.record(inclusion("d" + std::to_string(i) + ".com", 0, i));
    ASSERT_TRUE(eventually([&] { return recorder.error().find("locked") != std::string::npos; }))
        << recorder.error();
    EXPECT_EQ(recorder.stored(), 0);
    other.release();
    ASSERT_TRUE(eventually([&] { return recorder.stored() == 12; }));
    EXPECT_EQ(recorder.error(), "");
    EXPECT_TRUE(recorder.finish(RunEnd::Done).ok());
  }
  other.hold_write_lock();
  {
    Recorder recorder(*store, Tool::Inclusion, batches(5, 50ms));
    for (int i = 0; i < 3; ++i) recorder.record(inclusion("e.com", 0, i));
    StoreStatus finished = recorder.finish(RunEnd::Done);
    EXPECT_TRUE(finished.error.starts_with("the run and its 3 results were not recorded: "))
        << finished.error;
    EXPECT_NE(finished.error.find("locked"), std::string::npos) << finished.error;
  }
  other.release();
  auto runs = store->runs().value;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].results, 12);
  EXPECT_EQ(runs[0].end, RunEnd::Done);
}

TEST_P(StoreContract, AConnectionTheServerDroppedIsMadeAgainAndNothingIsLost) {
  if (GetParam() == Backend::Sqlite) GTEST_SKIP() << "an SQLite file has no connection to lose";
  address += "&application_name=" + schema;  // to find this store's connection on the server
  auto store = open();
  Recorder recorder(*store, Tool::Inclusion, batches(5, 20ms));
  for (int i = 0; i < 5; ++i) recorder.record(inclusion("f" + std::to_string(i) + ".com", 0, i));
  ASSERT_TRUE(eventually([&] { return recorder.stored() == 5; }));
  // The server ends the connection, as a restart would.
  RawDatabase admin(Backend::Postgres, pg_url());
  const std::string ours = "FROM pg_stat_activity WHERE application_name = '" + schema + "'";
  admin.exec("SELECT pg_terminate_backend(pid) " + ours);
  ASSERT_TRUE(eventually([&] { return admin.scalar("SELECT COUNT(*) " + ours) == "0"; }));
  for (int i = 5; i < 10; ++i) recorder.record(inclusion("f" + std::to_string(i) + ".com", 0, i));
  ASSERT_TRUE(eventually([&] { return recorder.stored() == 10; })) << recorder.error();
  EXPECT_TRUE(recorder.finish(RunEnd::Done).ok());
  admin.exec("SELECT pg_terminate_backend(pid) " + ours);
  ASSERT_TRUE(eventually([&] { return admin.scalar("SELECT COUNT(*) " + ours) == "0"; }));
  auto latest = store->latest(Tool::Inclusion);  // a read after the loss
  EXPECT_EQ(latest.value.size(), 10u) << latest.error;
}

// ---- Other processes ----

// Runs body in a child process; its exit status is body's result (0 when it went well).
pid_t in_child(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

int exit_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_P(StoreContract, TwoWriterProcessesAtOnceLoseNothing) {
  open();  // the schema is made before the writers start
  constexpr int kItems = 3000;
  auto writer = [&](const std::string& name) {
    return [&, name] {
      auto store = open_store(address);
      if (!store.ok()) return 1;
      Recorder recorder(*store.value, Tool::Inclusion, batches(100, 1s, name));
      for (int i = 0; i < kItems; ++i)
        recorder.record(inclusion(name + "-" + std::to_string(i), 1000 + i, i));
      return recorder.finish(RunEnd::Done).ok() ? 0 : 2;
    };
  };
  const pid_t first = in_child(writer("w1"));
  const pid_t second = in_child(writer("w2"));
  EXPECT_EQ(exit_status(first), 0);
  EXPECT_EQ(exit_status(second), 0);

  auto store = open();
  auto runs = store->runs().value;
  ASSERT_EQ(runs.size(), 2u);
  for (const RunRecord& run : runs) {
    EXPECT_EQ(run.results, kItems) << run.machine;
    EXPECT_EQ(run.end, RunEnd::Done) << run.machine;
  }
  std::map<std::string, int> per_writer;
  for (const LatestResults& l : store->latest(Tool::Inclusion).value) {
    ++per_writer[l.item.substr(0, 2)];
    EXPECT_EQ(*l.current->total, std::stoll(l.item.substr(3))) << l.item;
  }
  EXPECT_EQ(per_writer, (std::map<std::string, int>{{"w1", kItems}, {"w2", kItems}}));
  EXPECT_EQ(raw().scalar("SELECT COUNT(*) FROM results"), std::to_string(2 * kItems));
}

// Shards of a cluster start together on a store nobody has made yet: each must make or find the
// schema and record its run, none may be refused as "locked" while another sets the file up.
TEST_P(StoreContract, ProgramsOpeningANewStoreAtOnceAllRecord) {
  constexpr int kPrograms = 4;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> programs;
  for (int i = 0; i < kPrograms; ++i)
    programs.push_back(in_child([&, i] {
      char go;
      ::close(gate[1]);
      if (::read(gate[0], &go, 1) != 0) return 3;  // held until the parent closes the gate
      auto store = open_store(address);
      if (!store.ok()) {
        std::fprintf(stderr, "%s\n", store.error.c_str());
        return 1;
      }
      return store.value->begin_run(Tool::Inclusion, "m" + std::to_string(i), 1000).ok() ? 0 : 2;
    }));
  ::close(gate[0]);
  ::close(gate[1]);
  for (pid_t program : programs) EXPECT_EQ(exit_status(program), 0);
  EXPECT_EQ(open()->runs().value.size(), static_cast<size_t>(kPrograms));
}

TEST_P(StoreContract, AWriterKilledMidBatchLeavesEveryCommittedBatchWhole) {
  open();
  constexpr int kBatch = 500;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The child writes batches without end and reports each one the store has committed.
  const pid_t writer = in_child([&] {
    ::close(pipe_fds[0]);
    auto store = open_store(address);
    if (!store.ok()) return 1;
    const RunId run = store.value->begin_run(Tool::Inclusion, "killed", 1).value;
    for (int b = 0;; ++b) {
      std::vector<ItemResult> batch;
      for (int i = 0; i < kBatch; ++i)
        batch.push_back(
            inclusion("b" + std::to_string(b) + "-" + std::to_string(i), 10 + b, i, Outcome::Result, run));
      if (!store.value->write_results(batch).ok()) return 2;
      if (::write(pipe_fds[1], &b, sizeof b) != sizeof b) return 3;
    }
  });
  ::close(pipe_fds[1]);
  std::set<int> reported;
  for (int b; reported.size() < 6 && ::read(pipe_fds[0], &b, sizeof b) == sizeof b;) reported.insert(b);
  ::kill(writer, SIGKILL);
  EXPECT_EQ(exit_status(writer), 128 + SIGKILL);
  ::close(pipe_fds[0]);
  ASSERT_EQ(reported.size(), 6u);

  auto store = open();
  ASSERT_TRUE(store);
  std::map<int, int> per_batch;
  for (const LatestResults& l : store->latest(Tool::Inclusion).value)
    ++per_batch[std::stoi(l.item.substr(1))];
  for (int b : reported) EXPECT_EQ(per_batch[b], kBatch) << "batch " << b;
  // The writer may have committed a few batches more than it could report before it was killed:
  // what is there is the batches from the first on, without a gap.
  int next = 0;
  for (const auto& [b, count] : per_batch) {
    EXPECT_EQ(count, kBatch) << "batch " << b << " is half there";
    EXPECT_EQ(b, next++) << "batch " << b << " follows a missing one";
  }
  auto runs = store->runs().value;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].end, std::nullopt);  // it never ended
  // The store takes new writes.
  EXPECT_TRUE(store->write_results({inclusion("after.com", 99, 1, Outcome::Result, runs[0].id)}).ok());
}

// ---- Without a configuration ----

TEST(StoreAddress, WithoutConfigurationTheStoreIsAnSqliteFileInTheProgramFolderInWalMode) {
  test::FreshServices<> services;
  const test::TempFolder& folder = services.folder();
  EXPECT_EQ(store_address(""), folder.file("results.db"));
  EXPECT_EQ(store_address("sqlite:/x/y.db"), "sqlite:/x/y.db");
  auto store = open_store("");
  ASSERT_TRUE(store.ok()) << store.error;
  EXPECT_EQ(store.value->location(), "SQLite file " + folder.file("results.db"));
  EXPECT_EQ(RawDatabase(Backend::Sqlite, folder.file("results.db")).scalar("PRAGMA journal_mode"), "wal");
  auto unknown = open_store("mysql://host/db");
  EXPECT_FALSE(unknown.value);
  EXPECT_NE(unknown.error.find("unknown kind of store"), std::string::npos) << unknown.error;
}

TEST(StoreValues, CountsAreReadAsTheResultsPageShowsThem) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"1,234", 1234},
      {gbk("约100,000,000"), 100000000},
      {" 12 ", 12},
      {gbk("　7　"), 7},
      {"0", 0},
      {"", std::nullopt},
      {gbk("频率受限"), std::nullopt},
      {gbk("12万"), std::nullopt},
      {"-3", std::nullopt},
      {"1234567890123456789012", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_count(text), expected) << utf8(text);
}

}  // namespace
}  // namespace tessaly::store
