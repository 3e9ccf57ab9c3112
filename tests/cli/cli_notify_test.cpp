// The alert channels through tessaly-cli: a channels file that cannot be used ends the command
// with status 2 and names the file; "notify test" says per channel "delivered" or why not;
// "alerts --notify" sends each new alert once and keeps what could not go out in the outbox
// ("notify list"); "alerts --ack" and "--silence" as a person uses them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/cli_runner.h"
#include "core/store/store.h"
#include "core/text/files.h"
#include "fakes/alert_robots.h"
#include "fakes/fake_server.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::fakes;
using namespace tessaly::test;
using Lines = std::vector<std::string>;

namespace {

// Used only by seed_drop, which puts its two runs one hour apart.
constexpr std::int64_t kHour = 3600;

// Finds a loopback port with no listener: binding to port 0 lets the kernel pick a free one,
// getsockname reads back which, and closing the socket leaves nothing there, so a connection to it
// is refused.
int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // sin_port is in network byte order, hence ntohs before it is returned as a plain number.
  return ntohs(address.sin_port);
}

// Each test gets its own folder, where the CLI finds channels.conf and results.db, and one fake
// server carrying a WeCom robot with key KEY1 and a DingTalk robot with token TOKEN1 and secret
// SEC; the robots count the requests they get and keep the texts they received.
class CliNotify : public ::testing::Test {
 protected:
  // The mode defaults to 0600 because the CLI refuses a channels file that other users can read,
  // which is the first case of the next test.
  void write_channels(const std::string& text, mode_t mode = 0600) {
    ASSERT_TRUE(write_file(folder.file("channels.conf"), text));
    ::chmod(folder.file("channels.conf").c_str(), mode);
  }
  // Runs in the fixture's folder, so every command sees the same channels file and store.
  CliResult cli(std::vector<std::string> args) { return run_cli(args, in_folder(folder.path())); }
  // Two working channels: ops to the WeCom fake, and ding to the DingTalk fake with the secret SEC
  // that the fake checks the signature against.
  std::string good_channels() const {
    return "[ops]\ntype = wecom\nurl = " + wecom.url() + "\n[ding]\ntype = dingtalk\nurl = " + ding.url() +
           "\nsecret = SEC\n";
  }
  // Two runs of inclusion counts: a.com fell from 1,234 to 0.
  void seed_drop(std::int64_t at) {
    // Opens the same results.db that the CLI reads.
    auto opened = store::open_store(folder.file("results.db"));
    ASSERT_TRUE(opened.ok()) << opened.error;
    store::Store& s = *opened.value;
    // With at = now − 600, the first run is at now − 4200 with total 1234 and the second at now −
    // 600 with total 0; alerts reports this as a fall from 1234 to 0 (−100%).
    for (auto [when, total] : {std::pair<std::int64_t, int>{at - kHour, 1234}, {at, 0}}) {
      auto run = s.begin_run(store::Tool::Inclusion, "seed", when);
      store::ItemResult r;
      r.tool = store::Tool::Inclusion;
      r.item = "a.com";
      r.at = when;
      r.run = run.value;
      r.total = total;
      r.day = 0;
      ASSERT_TRUE(s.write_results({r}).ok());
    }
  }

  TempFolder folder;
  FakeServer server;
  FakeRobot wecom{server, RobotKind::WeCom, "KEY1"};
  FakeRobot ding{server, RobotKind::DingTalk, "TOKEN1", "SEC"};
};

TEST_F(CliNotify, AChannelsFileThatCannotBeUsedIsRefusedNamingTheFile) {
  const std::string path = folder.file("channels.conf");
  struct Case {
    const char* name;
    std::string text;
    mode_t mode;
    std::string message;
  };
  // Each case breaks the file in one way: its mode, a missing url, an unknown type or key, or a
  // file that cannot be read. The expected messages carry the file's path and, for content errors,
  // its line.
  const std::vector<Case> cases = {
      {"readable by others", good_channels(), 0644,
       path + " can be read by other users, and it holds secrets: run chmod 600 " + path},
      {"a channel without url", "[ops]\ntype = wecom\n", 0600, path + ":1: [ops] has no url"},
      {"an unknown type", "[ops]\ntype = slack\nurl = https://x\n", 0600,
       path + ":2: unknown type 'slack' in [ops]"},
      {"a misspelt key", "[ops]\ntype = wecom\nurll = https://x\n", 0600,
       path + ":3: unknown key 'urll' in [ops]"},
      {"unreadable (a folder)", "", 0700, path + ": cannot be read"},
  };
  for (const Case& c : cases) {
    // An empty text stands for the unreadable case: the file is replaced by a folder of the same
    // name.
    if (c.text.empty()) {
      std::remove(path.c_str());
      ASSERT_TRUE(make_dir(path));
      ::chmod(path.c_str(), c.mode);
    } else {
      write_channels(c.text, c.mode);
    }
    // Every command that reads the channels file has to refuse it in the same way, with status 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"notify", "test"}, {"alerts", "--notify"}, {"notify", "send"}}) {
      CliResult r = cli(args);
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
  }
  // No file at all.
  ::rmdir(path.c_str());
  CliResult missing = cli({"notify", "test"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(path + ": no such file"), std::string::npos) << missing.err;
  // Nothing was sent, and the secret never shows.
  EXPECT_EQ(wecom.requests() + ding.requests(), 0);
}

TEST_F(CliNotify, NotifyTestSaysPerChannelDeliveredOrWhyNot) {
  // Adds two channels that must fail: mail to a port nobody listens on, and a DingTalk channel
  // whose secret does not match what the fake expects.
  write_channels(good_channels() +
                 "[mail]\ntype = email\nsmtp = smtp://127.0.0.1:" + std::to_string(closed_port()) +
                 "\nuser = u\npassword = PASSWORD9\nfrom = a@example.com\nto = b@example.com\n" +
                 "[wrong]\ntype = dingtalk\nurl = " + ding.url() + "\nsecret = NOT-IT\n");
  CliResult all = cli({"notify", "test"});
  // Status 1 when any channel fails; with the one working channel alone the status is 0, as shown
  // below.
  EXPECT_EQ(all.status, 1) << all.err;
  const Lines lines = all.lines();
  ASSERT_EQ(lines.size(), 4u) << all.out;
  EXPECT_EQ(lines[0], "ops  delivered");
  EXPECT_EQ(lines[1], "ding  delivered");
  EXPECT_TRUE(lines[2].starts_with("mail  Couldn't connect to server")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("wrong  errcode 310000 (sign not match")) << lines[3];
  // No secret may appear on either stream. SEC is looked for with its line break, so only the
  // value as written at the end of its line counts.
  for (const char* secret : {"KEY1", "TOKEN1", "SEC\n", "PASSWORD9", "NOT-IT"}) {
    EXPECT_EQ(all.out.find(secret), std::string::npos) << secret;
    EXPECT_EQ(all.err.find(secret), std::string::npos) << secret;
  }
  CliResult one = cli({"notify", "test", "ops", "--format", "csv"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.lines(), (Lines{"channel,type,result", "ops,wecom,delivered"}));
  // Two messages: one from testing every channel and one from testing ops alone.
  EXPECT_EQ(wecom.received().size(), 2u);
  // An unknown channel and an unknown subcommand are both usage errors.
  EXPECT_EQ(cli({"notify", "test", "nobody"}).status, 2);
  EXPECT_EQ(cli({"notify", "fly"}).status, 2);
}

TEST_F(CliNotify, AlertsNotifySendsEachNewAlertOnceAndKeepsWhatCouldNotGo) {
  write_channels(good_channels());
  seed_drop(store::now_seconds() - 600);
  ding.fail_next(-1, 502);  // the DingTalk robot is down
  CliResult first = cli({"alerts", "--notify"});
  // Status 3 means an alert is open. The failed delivery does not change it and is only reported
  // on standard error.
  EXPECT_EQ(first.status, 3) << first.err;
  ASSERT_EQ(first.lines().size(), 1u);
  EXPECT_NE(first.out.find("a.com  收录下降：收录总数从1234降到0（-100%）"), std::string::npos) << first.out;
  ASSERT_EQ(wecom.received().size(), 1u);
  EXPECT_TRUE(wecom.received()[0].starts_with("站群监控：1条新提醒 ")) << wecom.received()[0];
  EXPECT_NE(wecom.received()[0].find("\na.com 收录降为0（上次1,234）"), std::string::npos);
  EXPECT_NE(first.err.find("ding: HTTP 502; tried again at"), std::string::npos) << first.err;

  // Again: the alert is still open (exit 3), but nothing new is sent; the outbox shows both.
  ding.fail_next(0);
  CliResult second = cli({"alerts", "--notify"});
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(wecom.received().size(), 1u);
  EXPECT_EQ(ding.received().size(), 0u);  // its retry is not due yet
  CliResult list = cli({"notify", "list", "--format", "csv"});
  EXPECT_EQ(list.status, 0) << list.err;
  const Lines rows = list.lines();
  // A header and two outbox rows: the ding digest is pending after one attempt with its HTTP 502,
  // and the ops digest is delivered.
  ASSERT_EQ(rows.size(), 3u) << list.out;
  EXPECT_TRUE(rows[1].starts_with("2,")) << rows[1];
  EXPECT_NE(rows[1].find(",ding,digest,pending,1,"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(",HTTP 502,"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(",ops,digest,delivered,1,"), std::string::npos) << rows[2];
  // The person who mended the robot sends now.
  CliResult send = cli({"notify", "send"});
  EXPECT_EQ(send.status, 0) << send.err;
  EXPECT_EQ(send.out, "1 delivered, 0 waiting, 0 not delivered\n");
  EXPECT_EQ(ding.received().size(), 1u);
  // The late delivery carries the same digest text that WeCom got.
  EXPECT_EQ(ding.received()[0], wecom.received()[0]);

  // Acknowledged: no longer listed (exit 0), and who did it is kept.
  CliResult ack = cli({"alerts", "--ack", "a.com", "--rule", "inclusion_drop"});
  EXPECT_EQ(ack.status, 0) << ack.err;
  EXPECT_EQ(ack.out, "acknowledged 1 alert of a.com\n");
  EXPECT_EQ(cli({"alerts"}).status, 0);
  auto opened = store::open_store(folder.file("results.db"));
  ASSERT_TRUE(opened.ok());
  auto states = opened.value->alert_states();
  ASSERT_EQ(states.value.size(), 1u);
  // The store keeps who acknowledged the alert.
  EXPECT_FALSE(states.value[0].acknowledged_by.empty());
  // An unknown rule, or --rule without --ack, is bad usage.
  EXPECT_EQ(cli({"alerts", "--ack", "a.com", "--rule", "bogus"}).status, 2);
  EXPECT_EQ(cli({"alerts", "--rule", "inclusion_drop"}).status, 2);
}

TEST_F(CliNotify, ASilencedDomainIsNeitherListedNorSent) {
  write_channels(good_channels());
  seed_drop(store::now_seconds() - 600);
  CliResult silenced = cli({"alerts", "--silence", "a.com", "--days", "3"});
  EXPECT_EQ(silenced.status, 0) << silenced.err;
  EXPECT_TRUE(silenced.out.starts_with("the alerts of a.com are silenced until ")) << silenced.out;
  // Silenced alerts are neither listed nor sent, so the status is 0 and nothing reaches WeCom.
  CliResult quiet = cli({"alerts", "--notify"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(wecom.received().size(), 0u);
  // Silencing for 0 days lifts the silence: the alert is open again and is sent once.
  EXPECT_EQ(cli({"alerts", "--silence", "a.com", "--days", "0"}).status, 0);
  EXPECT_EQ(cli({"alerts", "--notify"}).status, 3);
  EXPECT_EQ(wecom.received().size(), 1u);
}

}  // namespace
