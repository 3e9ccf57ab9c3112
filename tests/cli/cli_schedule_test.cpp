// Schedules through tessaly-cli: due checks run as recorded runs that carry their schedule line,
// missed slots catch up once, --now runs everything, schedule runs at once run each check once
// (SQLite, and PostgreSQL when TESSALY_TEST_PG_URL names a server), a bad line runs nothing, and
// install / uninstall write and remove the timer without a user manager. The clock is --at.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "cli/cli_runner.h"
#include "core/store/store.h"
#include "core/text/files.h"
#include "fakes/baidu_search.h"
#include "fakes/fake_server.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::fakes;
using namespace tessaly::test;

namespace {

const std::string kZone = "TZ=CST-8";  // local time UTC+8, the same on every machine

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class CliSchedule : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 6; ++i)
      baidu.set_site("d" + std::to_string(i) + ".com", {std::to_string(i), "1", "2", "3"});
    ASSERT_TRUE(write_file(folder.file("a.txt"), "d1.com\nd2.com\n"));
    ASSERT_TRUE(write_file(folder.file("b.txt"), "d3.com\nd4.com\nd5.com\nd6.com\n"));
  }
  // A schedule.conf of these lines, each inclusion check pointed at the fake search.
  void write_schedule(const std::vector<std::string>& lines) {
    std::string text = "# the morning's checks\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    ASSERT_TRUE(write_file(folder.file("schedule.conf"), text));
  }
  std::string inclusion(const std::string& when, const std::string& list) const {
    return when + " inclusion --delay 0 --endpoints " + endpoints.path() + " " + list;
  }
  CliResult schedule(std::vector<std::string> args, std::vector<std::string> environment = {}) {
    args.insert(args.begin(), "schedule");
    CliOptions options = in_folder(folder.path());
    options.environment = std::move(environment);
    options.environment.push_back(kZone);
    return run_cli(args, options);
  }
  std::unique_ptr<store::Store> open_store(const std::string& address = {}) {
    auto opened = store::open_store(address.empty() ? folder.file("results.db") : address);
    EXPECT_TRUE(opened.ok()) << opened.error;
    return std::move(opened.value);
  }

  TempFolder folder;
  FakeServer server;
  FakeBaiduSearch baidu{server};
  EndpointsFile endpoints{{"BAIDU_WEB_SEARCH", &server}};
};

TEST_F(CliSchedule, MissedSlotsCatchUpOnceAndEveryRunIsARecordedRunWithItsLine) {
  write_schedule({inclusion("daily 06:00", "a.txt"), inclusion("every 6h", "b.txt")});
  // The first run finds both checks due.
  CliResult first = schedule({"run", "--at", "2026-12-16 10:00"});
  EXPECT_EQ(count_of(first.out, "ran line"), 2u) << first.out << first.err;
  EXPECT_NE(first.out.find("ran line 2 (daily 06:00 inclusion"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("): exit 0, done"), std::string::npos) << first.out;
  // Then the alerts are evaluated by the same program; without alert channels nothing is sent,
  // and that is no failure of the run.
  EXPECT_NE(first.out.find("alerts: exit "), std::string::npos) << first.out;
  EXPECT_EQ(first.status, 0) << first.err;

  auto s = open_store();
  auto runs = s->runs().value;
  ASSERT_EQ(runs.size(), 2u);
  for (const store::RunRecord& run : runs) {
    EXPECT_EQ(run.end, store::RunEnd::Done);
    EXPECT_TRUE(run.origin.scheduled());
  }
  const std::string daily_line = inclusion("daily 06:00", "a.txt");
  const bool daily_first = runs[0].origin.schedule_check == daily_line;
  EXPECT_EQ(runs[daily_first ? 0 : 1].results, 2);
  EXPECT_EQ(runs[daily_first ? 1 : 0].results, 4);
  EXPECT_EQ(runs[daily_first ? 0 : 1].origin.schedule_check, daily_line);

  // Half an hour later nothing is due; three days later (the machine was off) each check runs
  // once, not once per missed slot.
  CliResult later = schedule({"run", "--at", "2026-12-16 10:30"});
  EXPECT_EQ(later.status, first.status) << later.err;
  EXPECT_EQ(count_of(later.out, "ran line"), 0u) << later.out;
  CliResult after_days = schedule({"run", "--at", "2026-12-19 10:00"});
  EXPECT_EQ(count_of(after_days.out, "ran line"), 2u) << after_days.out;
  EXPECT_EQ(s->runs().value.size(), 4u);

  // A scheduled run's results show in history like any other.
  CliResult history = run_cli({"history", "d1.com"}, in_folder(folder.path()));
  EXPECT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(history.lines().size(), 2u) << history.out;

  // The list: each check's last run and when it is due next.
  CliResult list = schedule({"list", "--at", "2026-12-19 10:05", "--format", "csv"});
  EXPECT_EQ(list.status, 0) << list.err;
  const auto lines = list.lines();
  ASSERT_EQ(lines.size(), 3u) << list.out;
  EXPECT_EQ(lines[0], "line,check,last_run,ending,exit_status,machine,next_due,due_now");
  EXPECT_TRUE(lines[1].starts_with("2,daily 06:00 inclusion")) << lines[1];
  EXPECT_NE(lines[1].find(",2026-12-19 10:00,done,0,"), std::string::npos) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(",2026-12-20 06:00,no")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(",2026-12-19 12:00,no")) << lines[2];
}

TEST_F(CliSchedule, NowRunsEveryCheckWhetherDueOrNot) {
  write_schedule({inclusion("daily 06:00", "a.txt"), inclusion("weekly mon 07:00", "b.txt")});
  ASSERT_EQ(count_of(schedule({"run", "--at", "2026-12-16 10:00"}).out, "ran line"), 2u);
  CliResult now = schedule({"run", "--now", "--at", "2026-12-16 10:10"});
  EXPECT_EQ(count_of(now.out, "ran line"), 2u) << now.out << now.err;
  EXPECT_EQ(open_store()->runs().value.size(), 4u);
  // --now at a slot that has not run takes that slot: the timer does not run it again.
  CliResult next_day = schedule({"run", "--now", "--at", "2026-12-17 06:30"});
  EXPECT_EQ(count_of(next_day.out, "ran line"), 2u);
  EXPECT_EQ(count_of(schedule({"run", "--at", "2026-12-17 06:40"}).out, "ran line"), 0u);
  EXPECT_EQ(schedule({"list", "--now"}).status, 2);
  // With alert channels in the program folder the alerts are also sent.
  const std::string channels = folder.file("channels.conf");
  ASSERT_TRUE(write_file(channels, "[ops]\ntype = webhook\nurl = http://127.0.0.1:9/hook\n"));
  ASSERT_EQ(::chmod(channels.c_str(), 0600), 0);
  CliResult sent = schedule({"run", "--now", "--at", "2026-12-17 07:00"});
  EXPECT_NE(sent.out.find("alerts --notify: exit "), std::string::npos) << sent.out << sent.err;
}

TEST_F(CliSchedule, ABadLineIsRefusedWithItsNumberAndNothingRuns) {
  write_schedule({inclusion("daily 06:00", "a.txt"), inclusion("daily 6am", "a.txt"),
                  "hourly inclusion --no-record a.txt", "hourly whois --delay x --bogus a.txt",
                  "hourly dedupe a.txt", "hourly access"});
  for (const char* action : {"run", "list", "install"}) {
    CliResult refused =
        schedule({action, "--at", "2026-12-16 10:00"}, {"XDG_CONFIG_HOME=" + folder.file("cfg")});
    EXPECT_EQ(refused.status, 2) << action;
    EXPECT_EQ(refused.out, "");
    for (const char* says :
         {"line 3: \"daily\" needs a time HH:MM", "line 4: --no-record is not for a schedule line",
          "line 5: whois: unknown option --bogus", "line 6: \"dedupe\" is no command",
          "line 7: names no list file"})
      EXPECT_NE(refused.err.find(says), std::string::npos) << action << ": " << refused.err;
  }
  EXPECT_FALSE(file_exists(folder.file("results.db")));
  EXPECT_FALSE(file_exists(folder.file("cfg")));
  EXPECT_TRUE(server.requests().empty());

  // No schedule at all, or another file named: said plainly.
  CliResult missing = schedule({"list", "--schedule", folder.file("none.conf")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("none.conf does not exist"), std::string::npos) << missing.err;
}

// --- two schedule runs at once ------------------------------------------------------------------

class CliScheduleOverlap : public CliSchedule, public ::testing::WithParamInterface<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, CliScheduleOverlap, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& b) { return b.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

TEST_P(CliScheduleOverlap, SchedulesRunAtOnceRunEachCheckOnce) {
  PgSchema schema(GetParam() == Backend::Postgres, "sched");
  if (GetParam() == Backend::Postgres && schema.url().empty())
    GTEST_SKIP() << "TESSALY_TEST_PG_URL is not set (scripts/test.sh starts a throw-away cluster)";
  const std::string address = GetParam() == Backend::Sqlite ? folder.file("results.db") : schema.url();
  write_schedule({inclusion("daily 06:00", "a.txt"), inclusion("hourly", "b.txt"),
                  inclusion("every 2h", "--shard 1/2 b.txt"), inclusion("every 2h", "--shard 2/2 b.txt")});
  // Four schedule runs at once, two of them in another program folder (another machine sharing
  // the store: no common lock file, only the claims).
  TempFolder other;
  ASSERT_TRUE(write_file(other.file("a.txt"), read_file(folder.file("a.txt"))));
  ASSERT_TRUE(write_file(other.file("b.txt"), read_file(folder.file("b.txt"))));
  ASSERT_TRUE(write_file(other.file("schedule.conf"), read_file(folder.file("schedule.conf"))));
  std::vector<std::future<CliResult>> runs;
  for (int i = 0; i < 4; ++i)
    runs.push_back(std::async(std::launch::async, [&, i] {
      CliOptions options = in_folder(i % 2 ? other.path() : folder.path());
      options.environment = {kZone};
      return run_cli({"schedule", "run", "--db", address, "--at", "2026-12-16 10:00"}, options);
    }));
  std::string printed;
  for (auto& run : runs) {
    CliResult r = run.get();
    EXPECT_NE(r.status, 2) << r.err;
    printed += r.out;
  }
  EXPECT_EQ(count_of(printed, "ran line"), 4u) << printed;
  for (int line = 2; line <= 5; ++line)
    EXPECT_EQ(count_of(printed, "ran line " + std::to_string(line) + " "), 1u) << printed;
  auto s = open_store(address);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->runs().value.size(), 4u);
  // The two shards of one line together checked every domain of the list once.
  auto recent = s->recent(store::Tool::Inclusion, 10, store::OutcomeFilter::Any).value;
  size_t b_results = 0;
  for (const store::ItemHistory& h : recent)
    if (h.item >= "d3.com") b_results += h.results.size();
  EXPECT_EQ(b_results, 8u);  // the hourly line's 4, and 2 + 2 from the shards
}

// --- the timer ---------------------------------------------------------------------------------

TEST_F(CliSchedule, InstallWritesTheTimerAndPrintsTheCommandsWithoutAUserManager) {
  write_schedule({inclusion("daily 06:00", "a.txt")});
  TempFolder config, runtime;
  // No user manager: an empty runtime folder and no session bus.
  const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config.path(),
                                                "XDG_RUNTIME_DIR=" + runtime.path(),
                                                "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime.file("none")};
  CliResult installed = schedule({"install"}, environment);
  ASSERT_EQ(installed.status, 0) << installed.err;
  const std::string units = config.path() + "/systemd/user/";
  const std::string service = read_file(units + "tessaly-schedule.service");
  const std::string timer = read_file(units + "tessaly-schedule.timer");
  char* real_folder = ::realpath(folder.path().c_str(), nullptr);
  const std::string absolute_folder = real_folder;
  std::free(real_folder);
  char* real_cli = ::realpath(TESSALY_CLI, nullptr);
  const std::string cli = real_cli;
  std::free(real_cli);
  EXPECT_NE(service.find("ExecStart=\"" + cli + "\" \"schedule\" \"run\" \"--program-folder\" \"" +
                         absolute_folder + "\"\n"),
            std::string::npos)
      << service;
  EXPECT_NE(service.find("Type=oneshot"), std::string::npos);
  for (const char* setting :
       {"OnCalendar=*:0/5\n", "Persistent=true\n", "RandomizedDelaySec=60\n", "WantedBy=timers.target\n"})
    EXPECT_NE(timer.find(setting), std::string::npos) << setting << "\n" << timer;
  const std::vector<std::string> expected = {
      "wrote " + units + "tessaly-schedule.service",
      "wrote " + units + "tessaly-schedule.timer",
      "no systemd user manager is reachable; to enable the timer, run:",
      "  systemctl --user daemon-reload",
      "  systemctl --user enable --now tessaly-schedule.timer",
      "or add this line to the crontab (crontab -e):",
      "  */5 * * * * '" + cli + "' 'schedule' 'run' '--program-folder' '" + absolute_folder + "'",
  };
  EXPECT_EQ(installed.lines(), expected);

  CliResult removed = schedule({"uninstall"}, environment);
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(file_exists(units + "tessaly-schedule.service"));
  EXPECT_FALSE(file_exists(units + "tessaly-schedule.timer"));
  EXPECT_NE(removed.out.find("removed " + units + "tessaly-schedule.timer"), std::string::npos)
      << removed.out;
  EXPECT_NE(removed.out.find("  systemctl --user disable --now tessaly-schedule.timer"), std::string::npos);
  CliResult again = schedule({"uninstall"}, environment);
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("no schedule timer was installed"), std::string::npos) << again.out;
}

}  // namespace
