// The monitoring through tessaly-cli: the network commands record beside their output (or not,
// with --no-record; a store that fails leaves the output and the exit status alone), alerts /
// history / prune over a seeded store, a run killed with SIGKILL, two runs writing at once, and
// three shards that together record every domain once (in SQLite, and in PostgreSQL when
// TESSALY_TEST_PG_URL names a server).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <set>

#include "cli/cli_runner.h"
#include "core/store/store.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "monitor/overview.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::fakes;
using namespace tessaly::test;
using store::ItemResult;
using store::Tool;
using Lines = std::vector<std::string>;

namespace {

constexpr std::int64_t kDay = 86'400;

std::unique_ptr<store::Store> open_or_fail(const std::string& address) {
  auto opened = store::open_store(address);
  EXPECT_TRUE(opened.ok()) << opened.error;
  return std::move(opened.value);
}

// Domains d1.com ... dN.com, one a line.
std::string domain_lines(int count, const std::string& prefix = "d") {
  std::string out;
  for (int i = 1; i <= count; ++i) out += prefix + std::to_string(i) + ".com\n";
  return out;
}

class CliMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 40; ++i)
      for (const char* prefix : {"d", "e"})
        baidu.set_site(prefix + std::to_string(i) + ".com", {std::to_string(100 * i), "1", "2", "3"});
  }
  CliResult inclusion(std::vector<std::string> extra, const std::string& input, CliOptions options = {}) {
    std::vector<std::string> args = {"inclusion", "--delay", "0", "--endpoints", endpoints.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    options.input = input;
    if (options.program_folder.empty()) options.program_folder = folder.path();
    return run_cli(args, options);
  }
  CliResult in_store(std::vector<std::string> args) { return run_cli(args, in_folder(folder.path())); }
  std::string db() const { return folder.file("results.db"); }

  // An inclusion run of the seed: a result per domain and day.
  void seed_inclusion(store::Store& s, std::int64_t at,
                      const std::vector<std::pair<std::string, int>>& totals) {
    auto run = s.begin_run(Tool::Inclusion, "seed", at);
    std::vector<ItemResult> results;
    for (const auto& [domain, total] : totals) {
      ItemResult r;
      r.tool = Tool::Inclusion;
      r.item = domain;
      r.at = at;
      r.run = run.value;
      r.total = total;
      r.day = 1;
      results.push_back(r);
    }
    ASSERT_TRUE(s.write_results(results).ok());
    ASSERT_TRUE(s.end_run(run.value, store::RunEnd::Done, at).ok());
  }

  TempFolder folder;
  FakeServer server;
  FakeBaiduSearch baidu{server};
  EndpointsFile endpoints{{"BAIDU_WEB_SEARCH", &server}};
};

TEST_F(CliMonitor, RecordingGoesBesideTheOutputAndNeverChangesIt) {
  CliResult recorded = inclusion({}, "d1.com\nd2.com\n");
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  auto s = open_or_fail(db());
  auto runs = s->runs();
  ASSERT_EQ(runs.value.size(), 1u);
  EXPECT_EQ(runs.value[0].end, store::RunEnd::Done);
  EXPECT_EQ(runs.value[0].results, 2);
  EXPECT_EQ(s->history(Tool::Inclusion, "d2.com").value.at(0).total, 200);

  TempFolder other;
  CliResult unrecorded = inclusion({"--no-record"}, "d1.com\nd2.com\n", in_folder(other.path()));
  EXPECT_EQ(unrecorded.out, recorded.out);
  EXPECT_FALSE(file_exists(other.file("results.db")));

  // A store that cannot be opened: the same output, the store and why on standard error, and
  // exit status 1, so that a scheduled run does not lose its history silently.
  CliResult failing = inclusion({"--db", other.path()}, "d1.com\nd2.com\n", in_folder(other.path()));
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.out, recorded.out);
  EXPECT_NE(failing.err.find("results not recorded in the store (SQLite file " + other.path() +
                             "): the run and its 2 results were not recorded"),
            std::string::npos)
      << failing.err;
}

// A copy of the program in a folder of its own named bin (~/tools/bin) is a portable one: it reads
// its own endpoints.conf and records beside itself. A copy in <prefix>/bin beside which an
// installation put <prefix>/share/tessaly is an installed one: its files are in the per-user
// data folder. --version says which, and where.
TEST_F(CliMonitor, APortableCopyInABinFolderKeepsItsFilesBesideItself) {
  TempFolder root;
  const std::string home = root.file("home");
  for (const char* installed : {"", "share/tessaly"}) {
    const std::string prefix = root.file(*installed ? "prefix" : "tools"), bin = prefix + "/bin";
    ASSERT_EQ(std::system(("mkdir -p '" + bin + "' '" + home + "'").c_str()), 0);
    if (*installed) {
      ASSERT_EQ(std::system(("mkdir -p '" + prefix + "/" + installed + "'").c_str()), 0);
    }
    const std::string program = bin + "/tessaly-cli";
    if (::link(TESSALY_CLI, program.c_str()) != 0) {
      ASSERT_EQ(std::system(("cp '" TESSALY_CLI "' '" + program + "'").c_str()), 0);
    }
    ASSERT_TRUE(write_file(bin + "/endpoints.conf", "BAIDU_WEB_SEARCH = " + server.base_url() + "\n"));
    CliOptions options;
    options.program = program;
    options.usual_program_folder = true;
    options.environment = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share"};
    const std::string folder = *installed ? home + "/.local/share/Tessaly" : bin;

    CliResult version = run_cli({"--version"}, options);
    EXPECT_EQ(version.status, 0);
    const Lines lines = version.lines();
    ASSERT_EQ(lines.size(), 4u) << version.out;
    EXPECT_EQ(lines[1], "program: " + bin + (*installed ? " (installed)" : " (portable)"));
    EXPECT_EQ(lines[2], "program folder: " + folder);
    EXPECT_EQ(lines[3], "results store: SQLite file " + folder + "/results.db");

    if (*installed) continue;
    options.input = "d3.com\n";
    CliResult run = run_cli({"inclusion", "--delay", "0"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("300"), std::string::npos) << run.out;  // the fake, by its endpoints.conf
    EXPECT_EQ(open_or_fail(bin + "/results.db")->history(Tool::Inclusion, "d3.com").value.size(), 1u);
    EXPECT_FALSE(file_exists(home + "/.local/share/Tessaly/results.db"));
  }
}

TEST_F(CliMonitor, AlertsExitThreeWhenThereAreAnyInEveryFormat) {
  const std::int64_t now = store::now_seconds();
  {
    auto s = open_or_fail(db());
    seed_inclusion(*s, now - 12 * kDay, {{"old.com", 900}, {"a.com", 1000}, {"b.com", 50}});
    seed_inclusion(*s, now - 11 * kDay, {{"old.com", 0}});
    seed_inclusion(*s, now - 3600, {{"a.com", 400}, {"b.com", 49}});
  }
  CliResult text = in_store({"alerts"});
  EXPECT_EQ(text.status, 3) << text.err;
  const std::string a_time = monitor::local_time_text(now - 3600);
  EXPECT_EQ(text.lines(), (Lines{a_time + "  a.com  收录下降：收录总数从1000降到400（-60%）",
                                 monitor::local_time_text(now - 11 * kDay) +
                                     "  old.com  收录下降：收录总数从900降到0（-100%）"}));

  CliResult csv = in_store({"alerts", "--since", "1d", "--format", "csv"});
  EXPECT_EQ(csv.status, 3);
  EXPECT_EQ(csv.lines(), (Lines{"time,item,rule,title,detail",
                                monitor::iso_time_text(now - 3600) +
                                    ",a.com,inclusion_drop,收录下降,收录总数从1000降到400（-60%）"}));
  CliResult jsonl = in_store({"alerts", "--since", "2h", "--format", "jsonl"});
  EXPECT_EQ(
      jsonl.lines(),
      (Lines{
          R"({"time":")" + monitor::iso_time_text(now - 3600) +
          R"(","item":"a.com","rule":"inclusion_drop","title":"收录下降","detail":"收录总数从1000降到400（-60%）"})"}));

  // Nothing that recent: no alerts. A bad age is bad usage; a store that cannot be read fails.
  CliResult quiet = in_store({"alerts", "--since", "30m"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
  CliResult bad = in_store({"alerts", "--since", "yesterday"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--since takes an age"), std::string::npos) << bad.err;
  CliResult broken = in_store({"alerts", "--db", folder.path()});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("cannot open the results store"), std::string::npos) << broken.err;
}

// No alerts because nothing was recorded lately is no all-clear: an empty store, or one whose
// newest result is older than --max-age (36 hours unless given), exits 4 and says why on
// standard error whatever standard error is; the alerts there are are still printed.
TEST_F(CliMonitor, AlertsWithoutFreshDataExitFour) {
  const std::int64_t now = store::now_seconds();
  struct Case {
    const char* name;
    std::vector<std::int64_t> ages;  // of the seeded runs, in seconds before now
    std::vector<std::string> extra;
    int status;
    std::string said;  // on standard error ("" for nothing)
  } cases[] = {
      {"empty store", {}, {}, 4, "no fresh data: the results store (SQLite file "},
      {"a day old", {kDay}, {}, 0, ""},
      {"two days old", {3 * kDay, 2 * kDay}, {}, 4, "2 days ago, older than 36 hours"},
      {"two days old, a week allowed", {3 * kDay, 2 * kDay}, {"--max-age", "1w"}, 0, ""},
      {"two days old, any age", {3 * kDay, 2 * kDay}, {"--max-age", "0"}, 0, ""},
      {"an hour allowed", {2 * 3600}, {"--max-age", "1h"}, 4, "older than 60 minutes"},
      {"a bad age", {kDay}, {"--max-age", "soon"}, 2, "--max-age takes an age"},
  };
  for (const Case& c : cases) {
    TempFolder own;
    {
      auto s = open_or_fail(own.file("results.db"));
      for (std::int64_t age : c.ages) seed_inclusion(*s, now - age, {{"a.com", 100}});
    }
    std::vector<std::string> args = {"alerts"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CliResult r = run_cli(args, in_folder(own.path()));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    if (c.said.empty()) {
      EXPECT_EQ(r.err, "") << c.name;
    } else {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
    }
  }

  // Stale alerts are still shown; the status says the data is stale.
  {
    auto s = open_or_fail(db());
    seed_inclusion(*s, now - 4 * kDay, {{"a.com", 1000}});
    seed_inclusion(*s, now - 3 * kDay, {{"a.com", 10}});
  }
  CliResult stale = in_store({"alerts"});
  EXPECT_EQ(stale.status, 4);
  EXPECT_EQ(stale.lines().size(), 1u);
  EXPECT_NE(stale.err.find(monitor::local_time_text(now - 3 * kDay) + ", 3 days ago"), std::string::npos)
      << stale.err;
}

TEST_F(CliMonitor, HistoryOfADomainAcrossToolsAndPruneOfOldResults) {
  const std::int64_t now = store::now_seconds();
  {
    auto s = open_or_fail(db());
    seed_inclusion(*s, now - 40 * kDay, {{"a.com", 10}});
    seed_inclusion(*s, now - 2 * kDay, {{"a.com", 12}, {"b.com", 1}});
    auto run = s->begin_run(Tool::Access, "seed", now - kDay);
    ItemResult down;
    down.tool = Tool::Access;
    down.item = "a.com";
    down.at = now - kDay;
    down.run = run.value;
    down.outcome = store::Outcome::Failed;
    down.detail = "HTTP 502";
    ASSERT_TRUE(s->write_results({down}).ok());
  }
  CliResult history = in_store({"history", "a.com"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.lines(),
            (Lines{monitor::local_time_text(now - 40 * kDay) + "  inclusion  总收录 10，24小时 1",
                   monitor::local_time_text(now - 2 * kDay) + "  inclusion  总收录 12，24小时 1",
                   monitor::local_time_text(now - kDay) + "  access  查询失败（HTTP 502）"}));
  CliResult csv = in_store({"history", "a.com", "--since", "3d", "--format", "csv"});
  ASSERT_EQ(csv.lines().size(), 3u);
  // Thirteen value fields left empty, then why it failed.
  EXPECT_EQ(csv.lines()[2],
            monitor::iso_time_text(now - kDay) + ",access,failed" + std::string(14, ',') + "HTTP 502");
  EXPECT_EQ(in_store({"history"}).status, 2);
  // An item never recorded (or not in that time): "no records", exit status 1.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"history", "never.com"}, {"history", "a.com", "--since", "1h"}}) {
    CliResult none = in_store(args);
    EXPECT_EQ(none.status, 1) << args[1];
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no records of " + args[1]), std::string::npos) << none.err;
  }
  // A push's result reads as the push window says it.
  {
    auto s = open_or_fail(db());
    auto run = s->begin_run(Tool::Push, "seed", now - 60);
    std::vector<ItemResult> pushed(2);
    const char* words[] = {"pushed", "not same site"};
    for (int i = 0; i < 2; ++i) {
      pushed[i].tool = Tool::Push;
      pushed[i].item = "http://a.com/" + std::to_string(i);
      pushed[i].at = now - 60;
      pushed[i].run = run.value;
      pushed[i].status = words[i];
    }
    ASSERT_TRUE(s->write_results(pushed).ok());
  }
  EXPECT_EQ(in_store({"history", "http://a.com/0"}).lines(),
            Lines{monitor::local_time_text(now - 60) + "  push  推送成功"});
  EXPECT_EQ(in_store({"history", "http://a.com/1"}).lines(),
            Lines{monitor::local_time_text(now - 60) + "  push  非本站链接"});

  CliResult pruned = in_store({"prune", "--older-than", "30"});
  EXPECT_EQ(pruned.status, 0) << pruned.err;
  EXPECT_EQ(pruned.out, "removed 1 results and 1 runs older than 30 days\n");
  EXPECT_EQ(in_store({"history", "a.com"}).lines().size(), 2u);
  EXPECT_EQ(in_store({"prune"}).status, 2);
}

// Makes a folder unwritable for as long as it lives: its mode 0555, and for root, whom modes do
// not stop, the immutable flag (where the file system has one).
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const std::string& path) : path_(path) {
    ::chmod(path_.c_str(), 0555);
    if (::geteuid() == 0) immutable_ = set_immutable(true);
  }
  ~UnwritableFolder() {
    if (immutable_) set_immutable(false);
    ::chmod(path_.c_str(), 0755);
  }
  // Whether it worked: a file cannot be made in it.
  bool holds() const {
    const std::string probe = path_ + "/probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
  }

 private:
  bool set_immutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
  }
  std::string path_;
  bool immutable_ = false;
};

// The two commands that only read open the store read-only: a WAL store in a folder this user
// cannot write (another user's, a read-only disk) used to fail for want of its shared-memory file.
TEST_F(CliMonitor, AlertsAndHistoryReadAStoreInAFolderThatCannotBeWritten) {
  const std::int64_t now = store::now_seconds();
  seed_inclusion(*open_or_fail(db()), now - kDay, {{"a.com", 12}});
  UnwritableFolder unwritable(folder.path());
  if (!unwritable.holds()) GTEST_SKIP() << "no way here to make a folder this user cannot write";
  CliResult history = in_store({"history", "a.com"});
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.lines(),
            (Lines{monitor::local_time_text(now - kDay) + "  inclusion  总收录 12，24小时 1"}));
  // Alerts last in the store (their states are brought up to date on every look), so listing
  // them writes, and that needs the folder: said, not taken for an all-clear.
  CliResult alerts = in_store({"alerts"});
  EXPECT_EQ(alerts.status, 1) << alerts.err;
  EXPECT_NE(alerts.err.find("results store"), std::string::npos) << alerts.err;
  // Writing still needs the folder, and says so.
  EXPECT_EQ(in_store({"prune", "--older-than", "30"}).status, 1);
  EXPECT_FALSE(file_exists(db() + "-shm"));
}

TEST_F(CliMonitor, ARunKilledMidwayLeavesWholeBatchesInAStoreThatOpens) {
  std::atomic<std::int64_t> seen{0};
  CliOptions options;
  options.while_running = [&](int pid) {
    // Killed once some batches are in: the recorder writes one at least every second.
    EXPECT_TRUE(eventually(
        [&] {
          if (!file_exists(db())) return false;
          auto s = store::open_store(db());
          if (!s.ok()) return false;
          auto runs = s.value->runs();
          seen = runs.value.empty() ? 0 : runs.value[0].results;
          return seen >= 3;
        },
        std::chrono::seconds(30)));
    ::kill(pid, SIGKILL);
  };
  CliResult killed = inclusion({}, domain_lines(40), options);
  EXPECT_EQ(killed.status, 128 + SIGKILL);

  auto s = open_or_fail(db());
  ASSERT_TRUE(s);
  auto runs = s->runs();
  ASSERT_EQ(runs.value.size(), 1u);
  EXPECT_FALSE(runs.value[0].end);  // the run never ended
  const std::int64_t stored = runs.value[0].results;
  EXPECT_GE(stored, seen.load());
  EXPECT_LT(stored, 40);
  // The domains stored are the first ones, every one of them, each with all four counts.
  for (int i = 1; i <= 40; ++i) {
    auto h = s->history(Tool::Inclusion, "d" + std::to_string(i) + ".com");
    ASSERT_TRUE(h.ok()) << h.error;
    ASSERT_EQ(h.value.size(), i <= stored ? 1u : 0u) << i;
    if (i > stored) continue;
    const ItemResult& r = h.value[0];
    EXPECT_EQ(std::tuple(r.total, r.day, r.week, r.links), std::tuple(100 * i, 1, 2, 3));
  }
  // The next run records on top.
  EXPECT_EQ(inclusion({}, "e1.com\n").status, 0);
  EXPECT_EQ(open_or_fail(db())->runs().value.size(), 2u);
}

TEST_F(CliMonitor, TwoRunsWritingAtOnceLoseNothing) {
  auto first = std::async(std::launch::async, [&] { return inclusion({}, domain_lines(6, "d")); });
  auto second = std::async(std::launch::async, [&] { return inclusion({}, domain_lines(6, "e")); });
  EXPECT_EQ(first.get().status, 0);
  EXPECT_EQ(second.get().status, 0);
  auto s = open_or_fail(db());
  auto runs = s->runs();
  ASSERT_EQ(runs.value.size(), 2u);
  for (const store::RunRecord& run : runs.value) {
    EXPECT_EQ(run.results, 6);
    EXPECT_EQ(run.end, store::RunEnd::Done);
  }
  auto latest = s->latest(Tool::Inclusion);
  EXPECT_EQ(latest.value.size(), 12u);
}

// --- shards ------------------------------------------------------------------------------------

class CliShards : public CliMonitor, public ::testing::WithParamInterface<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, CliShards, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& b) { return b.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

TEST_P(CliShards, ThreeShardsRecordEveryDomainOnce) {
  PgSchema schema(GetParam() == Backend::Postgres, "cli");
  if (GetParam() == Backend::Postgres && schema.url().empty())
    GTEST_SKIP() << "TESSALY_TEST_PG_URL is not set (scripts/test.sh starts a throw-away cluster)";
  const std::string address = GetParam() == Backend::Sqlite ? db() : schema.url();
  // The machines of a cluster, each with its shard, at once.
  std::vector<std::future<CliResult>> shards;
  for (const char* shard : {"1/3", "2/3", "3/3"})
    shards.push_back(std::async(std::launch::async, [&, shard] {
      return inclusion({"--shard", shard, "--db", address, "--format", "csv"}, domain_lines(10));
    }));
  std::multiset<std::string> printed;
  for (auto& shard : shards) {
    CliResult r = shard.get();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Lines lines = r.lines();
    for (size_t i = 1; i < lines.size(); ++i) printed.insert(lines[i].substr(lines[i].find(',') + 1));
  }
  EXPECT_EQ(printed.size(), 10u);
  EXPECT_EQ(std::set<std::string>(printed.begin(), printed.end()).size(), 10u);

  auto s = open_or_fail(address);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->runs().value.size(), 3u);
  auto recent = s->recent(Tool::Inclusion, 5, store::OutcomeFilter::Any);
  ASSERT_EQ(recent.value.size(), 10u);
  for (const store::ItemHistory& h : recent.value) EXPECT_EQ(h.results.size(), 1u) << h.item;

  // A shard outside 1..N is refused before anything runs.
  for (const char* bad : {"0/3", "4/3", "1/0", "2", "a/b", "1/3/5"}) {
    CliResult refused = inclusion({"--shard", bad, "--db", address}, "d1.com\n");
    EXPECT_EQ(refused.status, 2) << bad;
    EXPECT_NE(refused.err.find("--shard takes K/N"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(s->runs().value.size(), 3u);
}

}  // namespace
