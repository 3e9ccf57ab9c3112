// Telling people of alerts: the configuration reader and channels.conf, the signatures the
// services check (against OpenSSL's HMAC called here), what counts as delivered, the digest and
// its size limits, alerts that last until acknowledged, and the outbox: a robot that is down
// for hours (simulated clock), two senders at once, a robot's rate limit, a configuration error
// (in SQLite, and in PostgreSQL when TESSALY_TEST_PG_URL names a server).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "core/http/http.h"
#include "core/http/network.h"
#include "core/services.h"
#include "core/store/store.h"
#include "core/text/charset.h"
#include "core/text/config_file.h"
#include "core/text/files.h"
#include "fakes/alert_robots.h"
#include "fakes/faults.h"
#include "monitor/alert_states.h"
#include "monitor/notify.h"
#include "support/fresh_services.h"

namespace tessaly::monitor {
namespace {

using fakes::FakeRobot;
using fakes::FakeServer;
using fakes::FakeSmtp;
using fakes::RobotKind;
using store::AlertKind;
using store::AlertState;
using store::AlertStatus;
using store::ItemResult;
using store::OutboxMessage;
using store::OutboxState;
using Json = nlohmann::json;

constexpr std::int64_t kDay = 86'400;
// 20000 whole days is a multiple of 86400, so it falls on midnight UTC; adding 7 hours gives
// 1,728,000,000 + 25,200 = 1,728,025,200 seconds.
constexpr std::int64_t kNow = 20'000 * kDay + 7 * 3600;  // a morning

// Writes the text, then sets the mode. The default 0600 leaves the file readable by its owner
// only, unless a test passes another mode.
std::string write_private(const test::TempFolder& folder, const std::string& name, const std::string& text,
                          mode_t mode = 0600) {
  const std::string path = folder.file(name);
  EXPECT_TRUE(write_file(path, text));
  ::chmod(path.c_str(), mode);
  return path;
}

// A loopback port nothing listens on.
int closed_port() {
  // Binding to port 0 lets the system pick a free loopback port. The port is read back and the
  // socket closed, so nothing listens there when a test connects.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Fills in the fields every robot type shares. With an empty secret, requests go out unsigned, as
// the last check of the signature test shows.
Channel robot_channel(const std::string& name, ChannelType type, const std::string& url,
                      const std::string& secret = {}) {
  Channel c;
  c.name = name;
  c.type = type;
  c.url = url;
  c.secret = secret;
  return c;
}

// --- the configuration reader ---------------------------------------------------------------

TEST(ConfigFile, ReadsSectionsInAnyLineEndsAndNamesTheLineOfEachError) {
  // The key given first names a section's type. Each type lists the keys it allows, and the empty
  // type lists the keys allowed before the first section.
  const ConfigKeys keys{
      "type", {{"", {"remind_after_hours"}}, {"wecom", {"url"}}, {"email", {"smtp", "to"}}}, true};
  // The same file with each kind of line end; values and line numbers must not change.
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // The url value holds '=' signs, so a line splits at its first '='. Spaces inside a section's
    // brackets and after a value are dropped.
    std::string text = std::string("# channels") + end + "remind_after_hours = 12" + end + end + "[ops]" +
                       end + "; the robot" + end + "type = wecom" + end + "url = https://h/x?key=a=b" + end +
                       "[ mail ]" + end + "type=email" + end + "to =a@b.c, d@e.f  " + end;
    const ConfigFile file = parse_config(text, "channels.conf", keys);
    ASSERT_TRUE(file.ok()) << file.error;
    ASSERT_EQ(file.sections.size(), 3u);
    EXPECT_EQ(file.sections[0].value("remind_after_hours"), "12");
    EXPECT_EQ(file.find("ops")->value("url"), "https://h/x?key=a=b");
    // A section's line is the line of its header: [ops] is the fourth line of the text.
    EXPECT_EQ(file.find("ops")->line, 4);
    EXPECT_EQ(file.find("mail")->value("to"), "a@b.c, d@e.f");
  }
  struct Bad {
    const char* text;
    const char* error;
  };
  // Each error names the file and the line. A missing type is reported at the section's header
  // line, and any error leaves no sections at all.
  const Bad cases[] = {
      {"[ops]\ntype = wecom\n\n\n\n\nurll = x\n", "channels.conf:7: unknown key 'urll' in [ops]"},
      {"[ops]\nurl = x\n", "channels.conf:1: [ops] has no type (one of email, wecom)"},
      {"[ops]\ntype = slack\n", "channels.conf:2: unknown type 'slack' in [ops] (one of email, wecom)"},
      {"[ops]\ntype = wecom\nurl = a\nurl = b\n", "channels.conf:4: key 'url' appears twice in [ops]"},
      {"[ops]\ntype = wecom\n[ops]\ntype = wecom\n", "channels.conf:3: section [ops] appears twice"},
      {"[ops]\ntype = wecom\njust words\n",
       "channels.conf:3: expected 'key = value' or '[section]', not 'just words'"},
      {"[ops\n", "channels.conf:1: a section name ends with ']'"},
      {"colour = red\n", "channels.conf:1: unknown key 'colour' in the lines before the first section"},
  };
  for (const Bad& bad : cases) {
    const ConfigFile file = parse_config(bad.text, "channels.conf", keys);
    EXPECT_EQ(file.error, bad.error) << bad.text;
    EXPECT_TRUE(file.sections.empty());
  }
  // A file without sections, for the program's other settings files.
  const ConfigFile flat = parse_config("a = 1\nb = 2\n", "x.conf", ConfigKeys{"", {{"", {"a", "b"}}}, true});
  EXPECT_TRUE(flat.ok()) << flat.error;
}

TEST(ConfigFile, AFileOthersCanReadIsRefusedWithTheFix) {
  test::TempFolder folder;
  const std::string open = write_private(folder, "channels.conf", "", 0644);
  // Any read bit for group or others is refused, so 0644 and 0640 fail and 0600 passes. A missing
  // file gives no complaint from this check.
  EXPECT_EQ(refuse_if_readable_by_others(open),
            open + " can be read by other users, and it holds secrets: run chmod 600 " + open);
  ::chmod(open.c_str(), 0640);
  EXPECT_NE(refuse_if_readable_by_others(open), "");
  ::chmod(open.c_str(), 0600);
  EXPECT_EQ(refuse_if_readable_by_others(open), "");
  EXPECT_EQ(refuse_if_readable_by_others(folder.file("missing.conf")), "");
}

// --- channels.conf ---------------------------------------------------------------------------

TEST(Channels, EachKindOfBadChannelIsToldWithItsFileAndLine) {
  test::FreshServices<> services;
  // Three channels: a WeCom robot, a signed DingTalk robot, and SMTPS mail with two recipients.
  // remind_after_hours is turned into seconds: 6 becomes 21600.
  const std::string good =
      "remind_after_hours = 6\n[ops]\ntype = wecom\nurl = https://qyapi.example/cgi-bin/webhook/send?key=K1\n"
      "[ding]\ntype = dingtalk\nurl = https://oapi.example/robot/send?access_token=T\nsecret = SEC\n"
      "[mail]\ntype = email\nsmtp = smtps://mail.example:465\nuser = u\npassword = p\nfrom = a@example.com\n"
      "to = b@example.com, c@example.com\n";
  const Channels channels = parse_channels(good, "channels.conf");
  ASSERT_TRUE(channels.ok()) << channels.error;
  ASSERT_EQ(channels.channels.size(), 3u);
  EXPECT_EQ(channels.remind_after, 6 * 3600);
  EXPECT_EQ(channels.find("mail")->to, (std::vector<std::string>{"b@example.com", "c@example.com"}));

  // Written back and read again: the same channels, and a file only its owner can read.
  const std::string path = services.folder().file("channels.conf");
  // save_channels returns an empty string on success and writes the file with mode 0600, as the
  // stat below checks.
  ASSERT_EQ(save_channels(path, channels), "");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const Channels again = read_channels(path);
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(again.channels, channels.channels);
  EXPECT_EQ(again.remind_after, channels.remind_after);

  // Only the start of each error is compared, so more text may follow it. A secret key is refused
  // in a wecom section, and a value that is not a number of hours is refused.
  const std::pair<const char*, const char*> bad[] = {
      {"[ops]\ntype = wecom\n", "f.conf:1: [ops] has no url"},
      {"[ops]\ntype = teams\nurl = https://x\n", "f.conf:2: unknown type 'teams' in [ops]"},
      {"[ops]\ntype = wecom\nurl = ftp://x\n", "f.conf:3: [ops] url is no http(s) URL"},
      {"[m]\ntype = email\nsmtp = smtps://h\nfrom = a@b\n", "f.conf:1: [m] has no to"},
      {"[m]\ntype = email\nsmtp = pop3://h\nfrom = a@b\nto = c@d\n",
       "f.conf:3: [m] smtp is smtps://host:465"},
      {"[ops]\ntype = wecom\nurl = https://x\nsecret = s\n", "f.conf:4: unknown key 'secret' in [ops]"},
      {"remind_after_hours = soon\n", "f.conf:1: remind_after_hours takes a number of hours"},
  };
  for (const auto& [text, error] : bad) {
    const Channels parsed = parse_channels(text, "f.conf");
    EXPECT_TRUE(parsed.error.starts_with(error)) << parsed.error;
  }
  // Missing, readable by others: refused, naming the file.
  EXPECT_TRUE(read_channels(services.folder().file("none.conf")).error.find("none.conf: no such file") !=
              std::string::npos);
  ::chmod(path.c_str(), 0644);
  EXPECT_NE(read_channels(path).error.find("chmod 600 " + path), std::string::npos);

  // masked_url hides the last path segment and every query value but keeps the query names, so a
  // masked URL still shows which parameters it had.
  EXPECT_EQ(masked_url("https://qyapi.example/cgi-bin/webhook/send?key=K1&x=2"),
            "https://qyapi.example/cgi-bin/webhook/******?key=******&x=******");
  EXPECT_EQ(masked_url("https://open.example/open-apis/bot/v2/hook/abc-123"),
            "https://open.example/open-apis/bot/v2/hook/******");
  EXPECT_EQ(masked("p4ss"), "******");
  // masked turns any non-empty value into six asterisks, whatever its length, and leaves an empty
  // value empty.
  EXPECT_EQ(masked(""), "");
}

// --- signatures and answers -------------------------------------------------------------------

TEST(Signatures, RequestsCarryWhatTheServicesComputeThemselves) {
  // A millisecond timestamp. DingTalk signs it whole, and Feishu signs it in seconds:
  // 1,700,000,000,123 ms gives 1700000000.
  const std::int64_t ms = 1'700'000'000'123;
  const std::string secret = "SECd4f2e1c0";
  // The expected signature comes from OpenSSL called directly on the secret and the
  // timestamp-newline-secret string, then Base64-encoded. It does not depend on the code under
  // test.
  const std::string expected_ding =
      fakes::openssl_base64(fakes::openssl_hmac_sha256(secret, std::to_string(ms) + "\n" + secret));
  const ChannelRequest ding = channel_request(
      robot_channel("d", ChannelType::DingTalk, "https://h/robot/send?access_token=T", secret), "hi", ms);
  const std::string signed_prefix =
      "https://h/robot/send?access_token=T&timestamp=" + std::to_string(ms) + "&sign=";
  ASSERT_TRUE(ding.url.starts_with(signed_prefix)) << ding.url;
  // Percent-decoded, the sign parameter must equal the OpenSSL result. The next check makes sure
  // the raw form has no +, / or = left unescaped.
  EXPECT_EQ(fakes::percent_decode(ding.url.substr(ding.url.find("&sign=") + 6)), expected_ding);
  EXPECT_EQ(ding.url.find_first_of("+/=", ding.url.find("&sign=") + 6), std::string::npos);  // URL-encoded
  EXPECT_EQ(Json::parse(ding.body), Json::parse(R"({"msgtype":"text","text":{"content":"hi"}})"));

  const ChannelRequest feishu = channel_request(
      robot_channel("f", ChannelType::Feishu, "https://h/open-apis/bot/v2/hook/T", secret), "hi", ms);
  const Json body = Json::parse(feishu.body);
  EXPECT_EQ(body["timestamp"], "1700000000");
  // Feishu's signature puts the timestamp-newline-secret string where DingTalk puts the secret,
  // with an empty message.
  EXPECT_EQ(body["sign"], fakes::openssl_base64(fakes::openssl_hmac_sha256("1700000000\n" + secret, "")));
  EXPECT_EQ(body["msg_type"], "text");
  EXPECT_EQ(body["content"]["text"], "hi");

  const ChannelRequest hook = channel_request(
      robot_channel("w", ChannelType::Webhook, "https://h/hooks", secret), R"({"alerts":[]})", ms);
  // The webhook signature is the hex HMAC of the exact body, sent in a header instead of the URL.
  EXPECT_NE(hook.headers.find("X-Tessaly-Signature: sha256=" +
                              fakes::openssl_hex(fakes::openssl_hmac_sha256(secret, R"({"alerts":[]})"))),
            std::string::npos);
  // Without a secret nothing is signed.
  EXPECT_EQ(
      channel_request(robot_channel("d", ChannelType::DingTalk, "https://h/r?access_token=T"), "x", ms).url,
      "https://h/r?access_token=T");
}

TEST(Delivery, OnlyTheServicesOwnYesCountsAndEachNoIsToldWithItsCode) {
  test::FreshServices<> services;
  FakeServer server;
  // The four fakes share one server, and each knows its own key, token or secret, so a request
  // carrying the wrong one gets that service's own refusal.
  FakeRobot wecom(server, RobotKind::WeCom, "K1");
  FakeRobot ding(server, RobotKind::DingTalk, "T1", "SEC1");
  FakeRobot feishu(server, RobotKind::Feishu, "H1", "SEC2");
  FakeRobot hook(server, RobotKind::Webhook, "", "SEC3");
  const Channel wecom_channel = robot_channel("ops", ChannelType::WeCom, wecom.url());
  const Channel ding_channel = robot_channel("ding", ChannelType::DingTalk, ding.url(), "SEC1");
  const Channel feishu_channel = robot_channel("fs", ChannelType::Feishu, feishu.url(), "SEC2");
  const Channel hook_channel = robot_channel("hook", ChannelType::Webhook, hook.url(), "SEC3");
  for (const Channel* c : {&wecom_channel, &ding_channel, &feishu_channel, &hook_channel}) {
    // send_test sends a fixed test message; all four channels must accept it before the failure
    // cases run.
    const Delivery d = send_test(*c, kNow);
    EXPECT_EQ(d.outcome, DeliveryOutcome::Delivered) << c->name << ": " << d.reason;
  }
  EXPECT_EQ(wecom.received().size(), 1u);
  EXPECT_TRUE(wecom.received()[0].starts_with("站群监控：测试消息")) << wecom.received()[0];

  struct Case {
    const char* name;
    std::function<void()> arrange;
    Channel channel;
    DeliveryOutcome outcome;
    const char* reason;
  };
  // Each case names an answer and what deliver must make of it. A refusal that retrying cannot
  // mend is Misconfigured. A server error, a 200 carrying another code, or no connection is
  // Failed. The services' rate-limit codes are RateLimited. The reason must start with the text
  // given.
  const std::vector<Case> cases = {
      {"a wrong key", [] {}, robot_channel("ops", ChannelType::WeCom, wecom.url() + "x"),
       DeliveryOutcome::Misconfigured, "errcode 93000 (invalid webhook url"},
      {"a wrong secret", [] {}, robot_channel("ding", ChannelType::DingTalk, ding.url(), "WRONG"),
       DeliveryOutcome::Misconfigured, "errcode 310000 (sign not match"},
      {"a clock two hours off", [&] { ding.set_clock_offset(std::chrono::hours(2)); }, ding_channel,
       DeliveryOutcome::Misconfigured, "errcode 310000 (invalid timestamp)"},
      {"a wrong Feishu secret", [] {}, robot_channel("fs", ChannelType::Feishu, feishu.url(), "WRONG"),
       DeliveryOutcome::Misconfigured, "code 19021 (sign match fail"},
      {"an unknown Feishu hook", [] {}, robot_channel("fs", ChannelType::Feishu, feishu.url() + "x", "SEC2"),
       DeliveryOutcome::Misconfigured, "code 19001"},
      {"a webhook signed wrong", [] {}, robot_channel("hook", ChannelType::Webhook, hook.url(), "WRONG"),
       DeliveryOutcome::Misconfigured, "HTTP 401"},
      {"HTTP 200 with another code", [&] { wecom.lie_next(1, -1, "system busy"); }, wecom_channel,
       DeliveryOutcome::Failed, "errcode -1 (system busy)"},
      {"a robot that is down", [&] { feishu.fail_next(1, 502); }, feishu_channel, DeliveryOutcome::Failed,
       "HTTP 502"},
      {"WeCom's rate limit", [&] { wecom.lie_next(1, 45009, "api freq out of limit"); }, wecom_channel,
       DeliveryOutcome::RateLimited, "errcode 45009"},
      {"DingTalk's rate limit", [&] { ding.lie_next(1, 130101, "send too fast"); }, ding_channel,
       DeliveryOutcome::RateLimited, "errcode 130101"},
      {"nobody listening", [] {},
       robot_channel("x", ChannelType::WeCom,
                     "http://127.0.0.1:" + std::to_string(closed_port()) + "/s?key=1"),
       DeliveryOutcome::Failed, "no answer"},
  };
  for (const Case& c : cases) {
    // arrange runs just before its delivery. A fault set with a count of 1 applies to that next
    // request only.
    c.arrange();
    const Delivery d =
        deliver(c.channel, "t", c.channel.type == ChannelType::Webhook ? R"({"alerts":[]})" : "text");
    EXPECT_EQ(d.outcome, c.outcome) << c.name << ": " << d.reason;
    EXPECT_TRUE(d.reason.starts_with(c.reason)) << c.name << ": " << d.reason;
  }
  // Nothing but the four test messages was taken.
  EXPECT_EQ(
      wecom.received().size() + ding.received().size() + feishu.received().size() + hook.received().size(),
      4u);
}

TEST(Delivery, NoFaultOfAServiceCountsAsDelivered) {
  test::FreshServices<> services;
  // A 400 ms session timeout stops the hanging faults from slowing the test. It is set on the
  // fresh services' network, which deliver uses.
  TransportSettings quick = services.network().transport_settings();
  quick.session_timeout_ms = 400;
  services.network().set_transport_settings(quick);
  for (fakes::Fault fault : fakes::all_faults()) {
    // A new server for each fault, using the scheme that fault needs.
    FakeServer server(fakes::fault_scheme(fault));
    fakes::answer_with_fault(server, fault);
    for (ChannelType type : {ChannelType::WeCom, ChannelType::Webhook}) {
      // A webhook's yes is any 2xx, whatever body comes with it.
      const bool status_ok = fault == fakes::Fault::HugeBody || fault == fakes::Fault::BadBytes;
      // These two faults still answer with a success status, which is a yes for a webhook, so they
      // are only checked against WeCom.
      if (type == ChannelType::Webhook && status_ok) continue;
      const Delivery d =
          deliver(robot_channel("c", type, server.base_url() + "/send?key=1"), "t", R"({"alerts":[]})");
      EXPECT_NE(d.outcome, DeliveryOutcome::Delivered) << fakes::fault_name(fault);
      EXPECT_FALSE(d.reason.empty()) << fakes::fault_name(fault);
    }
    // Frees any connection the fault left waiting before the server goes out of scope.
    server.release_hanging();
  }
}

TEST(Delivery, MailGoesOnlyOverTlsAndTellsWhyItDidNot) {
  test::FreshServices<> services;
  // Makes the test CA trusted, so the fake servers' certificates are accepted; the end of the test
  // withdraws that trust.
  fakes::trust_test_ca();
  FakeSmtp starttls(FakeSmtp::Mode::StartTls, "alerts@example.com", "pa55word");
  FakeSmtp implicit(FakeSmtp::Mode::ImplicitTls, "alerts@example.com", "pa55word");
  Channel mail;
  mail.name = "mail";
  mail.type = ChannelType::Email;
  mail.user = "alerts@example.com";
  mail.password = "pa55word";
  mail.from = "alerts@example.com";
  mail.to = {"ops@example.com", "boss@example.com"};
  // Delivered through both STARTTLS and implicit TLS. Each server must have received the mail over
  // TLS, addressed to both recipients.
  for (FakeSmtp* server : {&starttls, &implicit}) {
    mail.smtp = server->url();
    const Delivery d =
        deliver(mail, "站群监控：2条新提醒", "站群监控：2条新提醒\na.com 收录降为0（上次1,234）\n.b.com");
    ASSERT_EQ(d.outcome, DeliveryOutcome::Delivered) << server->url() << ": " << d.reason;
    ASSERT_EQ(server->received().size(), 1u);
    const FakeSmtp::Mail& got = server->received()[0];
    EXPECT_TRUE(got.tls);
    EXPECT_EQ(got.to, (std::vector<std::string>{"ops@example.com", "boss@example.com"}));
    // A non-ASCII subject goes out as an RFC 2047 UTF-8 Base64 encoded word.
    EXPECT_NE(got.data.find("Subject: =?UTF-8?B?"), std::string::npos);
    EXPECT_NE(got.data.find("\r\n\r\n站群监控：2条新提醒\r\na.com 收录降为0（上次1,234）\r\n.b.com\r\n"),
              std::string::npos)
        << got.data;
    // No command the server logged contains the password text.
    for (const std::string& command : server->commands())
      EXPECT_EQ(command.find("pa55word"), std::string::npos);
  }
  // STARTTLS came before anything else was said.
  const std::vector<std::string> commands = starttls.commands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[1], "STARTTLS");

  mail.smtp = starttls.url();
  mail.password = "wrong";
  // The server refuses a wrong password, which gives Misconfigured, since retrying cannot help.
  const Delivery refused = deliver(mail, "t", "x");
  EXPECT_EQ(refused.outcome, DeliveryOutcome::Misconfigured) << refused.reason;
  mail.password = "pa55word";
  // One 451 answer is a temporary refusal: Failed, with the code in the reason.
  starttls.refuse_next(1, 451);
  const Delivery later = deliver(mail, "t", "x");
  EXPECT_EQ(later.outcome, DeliveryOutcome::Failed) << later.reason;
  EXPECT_NE(later.reason.find("451"), std::string::npos) << later.reason;
  mail.smtp = "smtp://127.0.0.1:" + std::to_string(closed_port());
  const Delivery nobody = deliver(mail, "t", "x");
  EXPECT_EQ(nobody.outcome, DeliveryOutcome::Failed);
  EXPECT_NE(nobody.reason.find("connect"), std::string::npos) << nobody.reason;
  // A server whose certificate is not trusted gets nothing.
  fakes::untrust_test_ca();
  mail.smtp = implicit.url();
  // With the CA no longer trusted, the implicit-TLS server still holds only the one mail from the
  // loop above.
  EXPECT_NE(deliver(mail, "t", "x").outcome, DeliveryOutcome::Delivered);
  EXPECT_EQ(implicit.received().size(), 1u);
}

// --- the digest -----------------------------------------------------------------------------------

Notice drop_notice(const std::string& item, std::int64_t before, std::int64_t after,
                   NoticeKind kind = NoticeKind::New) {
  // An inclusion-drop state for item, holding its counts as text, opened and last seen an hour
  // before kNow, and wrapped as a notice of the given kind.
  AlertState s;
  s.item = gbk(item);
  s.rule = AlertKind::InclusionDrop;
  s.baseline = std::to_string(before);
  s.current = std::to_string(after);
  s.detail = gbk("收录总数从" + std::to_string(before) + "降到" + std::to_string(after));
  s.opened = s.seen = kNow - 3600;
  return {s, kind};
}

TEST(Digest, FiveHundredAlertsMakeOneMessagePerChannelWithinItsLimit) {
  test::FreshServices<> services;
  std::vector<Notice> notices;
  // 500 drops, each with its own starting count (1234 for site0, 1235 for site1), all falling to
  // 0.
  for (int i = 0; i < 500; ++i)
    notices.push_back(drop_notice("site" + std::to_string(i) + ".com", 1234 + i, 0));
  // Two notices change kind, so the title must count 498 new, 1 still open and 1 recovered.
  notices[7].kind = NoticeKind::Reminder;
  notices[8].kind = NoticeKind::Recovered;
  FakeServer server;
  FakeRobot wecom(server, RobotKind::WeCom, "K");
  FakeRobot ding(server, RobotKind::DingTalk, "T", "S1");
  FakeRobot feishu(server, RobotKind::Feishu, "H", "S2");
  FakeRobot hook(server, RobotKind::Webhook, "", "S3");
  const std::vector<Channel> channels = {robot_channel("wecom", ChannelType::WeCom, wecom.url()),
                                         robot_channel("ding", ChannelType::DingTalk, ding.url(), "S1"),
                                         robot_channel("feishu", ChannelType::Feishu, feishu.url(), "S2"),
                                         robot_channel("hook", ChannelType::Webhook, hook.url(), "S3")};
  // One message per channel, in the channels' order, and each one covers all 500 notices.
  const std::vector<OutboxMessage> messages = digest_messages(channels, notices, kNow);
  ASSERT_EQ(messages.size(), 4u);
  for (size_t i = 0; i < messages.size(); ++i) {
    const OutboxMessage& m = messages[i];
    EXPECT_EQ(m.channel, channels[i].name);
    EXPECT_EQ(m.alerts, 500);
    EXPECT_TRUE(m.title.starts_with("站群监控：498条新提醒，1条仍未处理，1条已恢复 ")) << m.title;
    // The webhook gets every alert as JSON, all 500 of them. The text channels get a body that
    // fits message_limit for their type.
    if (channels[i].type == ChannelType::Webhook) {
      const Json document = Json::parse(m.body);
      EXPECT_EQ(document["alerts"].size(), 500u);
      EXPECT_EQ(document["alerts"][0]["before"], "1234");
      EXPECT_EQ(document["alerts"][0]["after"], "0");
    } else {
      EXPECT_LE(m.body.size(), message_limit(channels[i].type)) << m.channel;
      // Every alert is in a line or in the count of the last one.
      const size_t last = m.body.rfind('\n');
      const std::string tail = m.body.substr(last + 1);
      ASSERT_TRUE(tail.starts_with("…另有")) << tail;
      const int left = std::stoi(tail.substr(std::string("…另有").size()));
      const int lines = static_cast<int>(std::count(m.body.begin(), m.body.end(), '\n')) - 1;
      EXPECT_EQ(lines + left, 500) << m.channel;
      // Counts are written with thousands separators: 1234 shows as 1,234.
      EXPECT_NE(m.body.find("\nsite0.com 收录降为0（上次1,234）\n"), std::string::npos);
    }
    // Each message is then delivered to its own fake and must be accepted there.
    const Delivery d = deliver(channels[i], m.title, m.body);
    EXPECT_EQ(d.outcome, DeliveryOutcome::Delivered) << m.channel << ": " << d.reason;
  }
  // A few alerts fit whole, without a count line.
  const Digest small =
      compose_digest({drop_notice("a.com", 1234, 0), drop_notice("b.com", 900, 300)}, kNow, 2048);
  EXPECT_EQ(small.text, small.title + "\na.com 收录降为0（上次1,234）\nb.com 收录降为300（上次900）");
}

// --- lasting alerts -----------------------------------------------------------------------------

ItemResult inclusion_at(std::int64_t at, std::int64_t total) {
  // An inclusion result at the given time with the given total; day is 1.
  ItemResult r;
  r.tool = store::Tool::Inclusion;
  r.at = at;
  r.total = total;
  r.day = 1;
  return r;
}
ItemResult title_at(std::int64_t at, const std::string& title) {
  ItemResult r;
  r.tool = store::Tool::Access;
  r.at = at;
  r.reachable = true;
  r.title = gbk(title);
  return r;
}

TEST(LastingAlerts, AnAlertStaysUntilItClearsOrIsAcknowledged) {
  const store::AlertRule drop{AlertKind::InclusionDrop, true, 50};
  std::optional<AlertState> state;
  std::vector<ItemResult> h = {inclusion_at(kNow - 5 * kDay, 1000), inclusion_at(kNow - 4 * kDay, 0)};
  // The state starts empty, and a fall from 1000 to 0 opens it.
  advance_alert_state(state, drop, "a.com", h, kNow);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, AlertStatus::Open);
  // The next runs see 0 again and then 300: still a drop from the level before it.
  h.push_back(inclusion_at(kNow - 3 * kDay, 0));
  h.push_back(inclusion_at(kNow - 2 * kDay, 300));
  advance_alert_state(state, drop, "a.com", h, kNow);
  EXPECT_EQ(state->status, AlertStatus::Open);
  // The baseline stays at the level before the drop, 1000, while current follows the latest value
  // (300) and opened keeps the time of the first fall.
  EXPECT_EQ(state->baseline, "1000");
  EXPECT_EQ(state->current, "300");
  EXPECT_EQ(state->opened, kNow - 4 * kDay);
  // Back near its level: cleared.
  h.push_back(inclusion_at(kNow - kDay, 900));
  // 900 is back near the 1000 baseline, so the state clears.
  advance_alert_state(state, drop, "a.com", h, kNow);
  EXPECT_EQ(state->status, AlertStatus::Cleared);
  // Evaluating again without new results changes nothing.
  const AlertState before = *state;
  advance_alert_state(state, drop, "a.com", h, kNow + 60);
  EXPECT_EQ(*state, before);

  // A title: compared with the title accepted before the change, however many runs follow.
  const store::AlertRule title{AlertKind::TitleChanged, true, 0};
  std::optional<AlertState> t;
  // The title changed once and then stayed. The baseline is the title from before the change, not
  // the previous run's title.
  std::vector<ItemResult> pages = {title_at(kNow - 4 * kDay, "我的站"), title_at(kNow - 3 * kDay, "澳门赌场"),
                                   title_at(kNow - 2 * kDay, "澳门赌场")};
  advance_alert_state(t, title, "b.com", pages, kNow);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->status, AlertStatus::Open);
  EXPECT_EQ(t->baseline, gbk("我的站"));
  // Acknowledged (as acknowledge_alerts does it): the new title is accepted.
  t->status = AlertStatus::Acknowledged;
  // Acknowledging takes the current title as the new baseline.
  t->baseline = t->current;
  // Another run with the accepted title keeps the state Acknowledged.
  pages.push_back(title_at(kNow - kDay, "澳门赌场"));
  advance_alert_state(t, title, "b.com", pages, kNow);
  EXPECT_EQ(t->status, AlertStatus::Acknowledged);
  // A further change raises it again, against the accepted title.
  pages.push_back(title_at(kNow - 3600, "别的站"));
  advance_alert_state(t, title, "b.com", pages, kNow);
  EXPECT_EQ(t->status, AlertStatus::Open);
  EXPECT_EQ(t->baseline, gbk("澳门赌场"));
  // The detail names both titles, the accepted one and the new one.
  EXPECT_EQ(t->detail, gbk("标题从「澳门赌场」变为「别的站」"));
}

// --- the store: both backends -------------------------------------------------------------------

enum class Backend { Sqlite, Postgres };

class NotifyStore : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // SQLite needs only a file in the fresh folder. Postgres needs a server named in the
    // environment, plus a schema of its own.
    if (GetParam() == Backend::Sqlite) {
      address = services.folder().file("results.db");
      return;
    }
    // Without this variable, the Postgres instance of every test skips itself.
    const char* url = std::getenv("TESSALY_TEST_PG_URL");
    if (!url) GTEST_SKIP() << "TESSALY_TEST_PG_URL is not set (scripts/test.sh starts a throw-away cluster)";
    static std::atomic<int> counter{0};
    // The schema name comes from the process id and a counter, so parallel test processes and
    // successive tests in one process each get their own schema.
    schema = "n" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    pg_exec("CREATE SCHEMA " + schema);
    // Appends libpq's options parameter, percent-encoded as -c search_path=<schema>, after ? or &
    // depending on whether the URL already has a query. Every connection opened with this address
    // then works in that schema.
    address = std::string(url) + (std::string(url).find('?') == std::string::npos ? "?" : "&") +
              "options=-c%20search_path%3D" + schema;
  }
  void TearDown() override {
    // CASCADE drops every table the test created, along with the schema.
    if (!schema.empty()) pg_exec("DROP SCHEMA " + schema + " CASCADE");
  }
  static void pg_exec(const std::string& sql) {
    PGconn* conn = PQconnectdb(std::getenv("TESSALY_TEST_PG_URL"));
    // An empty notice processor keeps server notices, such as those a CASCADE drop reports, out of
    // the test output.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    PGresult* result = PQexec(conn, sql.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
  }
  // Each call opens a new store on the same address, which is how the tests act as another
  // program.
  std::unique_ptr<store::Store> open() {
    auto opened = store::open_store(address);
    EXPECT_TRUE(opened.ok()) << opened.error;
    return std::move(opened.value);
  }
  // All the results go under one run, begun with the first result's tool and time, so results must
  // not be empty.
  void seed(store::Store& s, const std::vector<ItemResult>& results) {
    auto run = s.begin_run(results.front().tool, "seed", results.front().at);
    std::vector<ItemResult> rows = results;
    for (ItemResult& r : rows) r.run = run.value;
    ASSERT_TRUE(s.write_results(rows).ok());
  }
  // Queues one message for each channel name.
  void queue(store::Store& s, const std::vector<std::string>& channels, std::int64_t at,
             const std::string& body) {
    // Every message is due at once: its next attempt is its creation time.
    std::vector<OutboxMessage> messages;
    for (const std::string& channel : channels) {
      OutboxMessage m;
      m.channel = channel;
      m.kind = "digest";
      m.title = body;
      m.body = body;
      m.alerts = 1;
      m.created = m.next_attempt = at;
      messages.push_back(m);
    }
    ASSERT_TRUE(s.add_outbox(messages).ok());
  }

  test::FreshServices<> services;
  std::string address, schema;
};

// Each test runs once per backend, named Sqlite or Postgres.
INSTANTIATE_TEST_SUITE_P(Backends, NotifyStore, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& b) { return b.param == Backend::Sqlite ? "Sqlite" : "Postgres"; });

TEST_P(NotifyStore, AlertsLastAcknowledgementsAreKeptAndSilencesHide) {
  auto s = open();
  ASSERT_TRUE(s);
  ItemResult a1 = inclusion_at(kNow - 3 * kDay, 1000), a2 = inclusion_at(kNow - 2 * kDay, 0);
  a1.item = a2.item = "a.com";
  seed(*s, {a1, a2});
  // 1000 followed by 0 gives one alert.
  ASSERT_EQ(find_alerts(*s, kNow).value.size(), 1u);
  // The next run sees 0 again: the alert is still there (it was lost before).
  ItemResult a3 = inclusion_at(kNow - kDay, 0);
  a3.item = "a.com";
  seed(*s, {a3});
  auto alerts = find_alerts(*s, kNow);
  ASSERT_EQ(alerts.value.size(), 1u) << alerts.error;
  EXPECT_EQ(alerts.value[0].detail, gbk("收录总数从1000降到0（-100%）"));

  // Silenced for two days: not listed, and back afterwards.
  ASSERT_TRUE(silence_item(*s, "a.com", 2, gbk("运维"), kNow).ok());
  EXPECT_TRUE(find_alerts(*s, kNow).value.empty());
  EXPECT_EQ(find_alerts(*s, kNow + 3 * kDay).value.size(), 1u);
  ASSERT_TRUE(silence_item(*s, "a.com", 0, gbk("运维"), kNow).ok());

  // Acknowledged: gone, with who and when kept in the store, and it stays gone.
  auto acknowledged = acknowledge_alerts(*s, "a.com", std::nullopt, gbk("张三"), kNow);
  // Returns how many alerts were acknowledged, here 1.
  EXPECT_EQ(acknowledged.value, 1) << acknowledged.error;
  EXPECT_TRUE(find_alerts(*s, kNow + 60).value.empty());
  auto states = s->alert_states();
  ASSERT_EQ(states.value.size(), 1u);
  EXPECT_EQ(states.value[0].acknowledged_by, gbk("张三"));
  EXPECT_EQ(states.value[0].acknowledged_at, kNow);
  // Another open of the store (another program) sees the same.
  EXPECT_TRUE(find_alerts(*open(), kNow + 120).value.empty());
  // A new drop from the accepted level raises it again.
  ItemResult b1 = inclusion_at(kNow - 60, 500), b2 = inclusion_at(kNow - 30, 0);
  b1.item = b2.item = "a.com";
  // A rise to 500 from the accepted 0 raises nothing; the fall from 500 to 0 that follows does.
  seed(*s, {b1});
  EXPECT_TRUE(find_alerts(*s, kNow).value.empty());
  seed(*s, {b2});
  EXPECT_EQ(find_alerts(*s, kNow).value.size(), 1u);
}

TEST_P(NotifyStore, EachNoticeIsQueuedOnceEvenByTwoProgramsAtOnce) {
  auto s = open();
  ASSERT_TRUE(s);
  std::vector<ItemResult> results;
  for (int i = 0; i < 20; ++i)
    for (std::int64_t total : {1000, 0}) {
      // For each of 20 domains: 1000 two hours before kNow, then 0 one hour before.
      ItemResult r = inclusion_at(kNow - (total ? 2 : 1) * 3600, total);
      r.item = "d" + std::to_string(i) + ".com";
      results.push_back(r);
    }
  seed(*s, results);
  // Turns the seeded results into 20 open states before any notice is queued.
  ASSERT_TRUE(update_alert_states(*s, kNow).ok());
  const std::vector<Channel> channels = {robot_channel("ops", ChannelType::WeCom, "https://h/s?key=1"),
                                         robot_channel("hook", ChannelType::Webhook, "https://h/hook")};
  std::atomic<int> notices{0};
  std::vector<std::thread> programs;
  // Four threads, each on its own store connection, race to queue the notices. What they report
  // adds up to 20, so each notice was queued by one of them only.
  for (int p = 0; p < 4; ++p)
    programs.emplace_back([&] {
      auto own = store::open_store(address);
      ASSERT_TRUE(own.ok()) << own.error;
      auto queued = queue_notices(*own.value, kNow, kDay,
                                  [&](const auto& n) { return digest_messages(channels, n, kNow); });
      ASSERT_TRUE(queued.ok()) << queued.error;
      notices += static_cast<int>(queued.value.size());
    });
  for (std::thread& t : programs) t.join();
  EXPECT_EQ(notices.load(), 20);
  auto outbox = s->outbox();
  // Two messages, one per channel, each carrying all 20 alerts.
  ASSERT_EQ(outbox.value.size(), 2u);
  EXPECT_EQ(outbox.value[0].alerts, 20);
  // Nothing new: nothing queued. A day later: one reminder digest; a recovery: "已恢复".
  EXPECT_TRUE(queue_notices(*s, kNow + 60, kDay, [&](const auto& n) {
                return digest_messages(channels, n, kNow);
              }).value.empty());
  // A day later, each of the 20 open alerts gets a reminder notice.
  auto reminders = queue_notices(*s, kNow + kDay, kDay,
                                 [&](const auto& n) { return digest_messages(channels, n, kNow + kDay); });
  ASSERT_EQ(reminders.value.size(), 20u);
  EXPECT_EQ(reminders.value[0].kind, NoticeKind::Reminder);
  // 990 for d3.com is back near its 1000 baseline, so after the update its recovery is the only
  // notice.
  ItemResult back = inclusion_at(kNow + kDay + 60, 990);
  back.item = "d3.com";
  seed(*s, {back});
  ASSERT_TRUE(update_alert_states(*s, kNow + kDay + 120).ok());
  auto recovered = queue_notices(*s, kNow + kDay + 120, kDay, [&](const auto& n) {
    return digest_messages(channels, n, kNow + kDay + 120);
  });
  ASSERT_EQ(recovered.value.size(), 1u);
  EXPECT_EQ(recovered.value[0].kind, NoticeKind::Recovered);
  // outbox() lists the latest message first. The webhook's JSON marks the alert as recovered, and
  // the text channel's body says so in words.
  EXPECT_EQ(Json::parse(s->outbox().value[0].body)["alerts"][0]["notice"], "recovered");
  EXPECT_NE(s->outbox().value[1].body.find("d3.com 收录下降已恢复"), std::string::npos)
      << s->outbox().value[1].body;
}

TEST_P(NotifyStore, ARobotDownForHoursLosesNothingAndGetsEachMessageOnce) {
  auto s = open();
  ASSERT_TRUE(s);
  FakeServer server;
  FakeRobot robot(server, RobotKind::WeCom, "K");
  Channels channels;
  channels.channels = {robot_channel("ops", ChannelType::WeCom, robot.url())};
  std::int64_t clock = kNow;
  SendOptions options;
  // The sender reads this clock, which the loops move forward by hand.
  options.now = [&] { return clock; };
  // -1 keeps the robot failing until fail_next is called again.
  robot.fail_next(-1, 502);  // down
  queue(*s, {"ops"}, clock, "站群监控：1条新提醒\na.com 收录降为0（上次1,234）");
  std::vector<std::int64_t> tried;
  // Three hours down, the sender called every minute (as a timer would).
  for (; clock < kNow + 3 * 3600; clock += 60) {
    // Each call sends whatever is due at the clock; attempts lists the tries it made.
    auto sent = send_outbox(*s, channels, options);
    ASSERT_TRUE(sent.ok()) << sent.error;
    if (!sent.value.attempts.empty()) tried.push_back(clock - kNow);
  }
  // Tries at 0, 60, 360, 1260, 4860 and 8460 seconds: gaps of 1, 5 and 15 minutes, then hourly.
  // The minute-by-minute calls in between try nothing.
  EXPECT_EQ(tried, (std::vector<std::int64_t>{0, 60, 360, 1260, 4860, 8460}));
  auto waiting = s->outbox();
  ASSERT_EQ(waiting.value.size(), 1u);
  EXPECT_EQ(waiting.value[0].state, OutboxState::Pending);
  EXPECT_EQ(waiting.value[0].attempts, 6);
  // After six failures the message is still pending, not given up, and its reason is the last
  // failure.
  EXPECT_EQ(waiting.value[0].reason, "HTTP 502");
  // Back up: delivered at the next try, once, and never again.
  robot.fail_next(0);
  for (; clock < kNow + 5 * 3600; clock += 60) ASSERT_TRUE(send_outbox(*s, channels, options).ok());
  EXPECT_EQ(robot.received().size(), 1u);
  EXPECT_EQ(s->outbox().value[0].state, OutboxState::Delivered);
  // The first try after the robot is back comes an hour after the last failed one: 8460 + 3600 =
  // 12060 seconds after kNow.
  EXPECT_EQ(s->outbox().value[0].finished, kNow + 12060);

  // Down for good: tried hourly up to 24 hours after it was made, then given up ("未送达").
  robot.fail_next(-1, 503);
  const std::int64_t made = clock;
  queue(*s, {"ops"}, made, "second");
  // Calls every five minutes up to 25 hours after the message was made. It ends as failed at
  // kGiveUpAfter after creation, and as the newest message it is listed first.
  for (; clock <= made + 25 * 3600; clock += 300) ASSERT_TRUE(send_outbox(*s, channels, options).ok());
  const OutboxMessage given_up = s->outbox().value[0];
  EXPECT_EQ(given_up.state, OutboxState::Failed);
  EXPECT_EQ(given_up.finished, made + kGiveUpAfter);
  EXPECT_EQ(outbox_state_text(given_up.state), "未送达");
  EXPECT_EQ(given_up.reason, "HTTP 503");
  // A person who mended the robot sends what is pending now, back-off or not.
  robot.fail_next(0);
  queue(*s, {"ops"}, clock, "third");
  // The new message's first try fails once and puts it into back-off, so the due-only pass leaves
  // it. due_only = false then sends it in spite of the back-off.
  robot.fail_next(1, 502);
  ASSERT_TRUE(send_outbox(*s, channels, options).ok());
  options.due_only = false;
  auto now_sent = send_outbox(*s, channels, options);
  EXPECT_EQ(now_sent.value.delivered, 1);
  EXPECT_EQ(robot.received().size(), 2u);
}

TEST_P(NotifyStore, TwoSendersAtOnceSendEveryMessageOnce) {
  auto s = open();
  ASSERT_TRUE(s);
  FakeServer server;
  FakeRobot hook(server, RobotKind::Webhook, "");
  Channels channels;
  channels.channels = {robot_channel("hook", ChannelType::Webhook, hook.url())};
  std::vector<OutboxMessage> messages;
  // 60 bodies, each numbered, so any duplicate or loss shows in the set below.
  for (int i = 0; i < 60; ++i) queue(*s, {"hook"}, kNow, R"({"alerts":[],"n":)" + std::to_string(i) + "}");
  std::atomic<int> delivered{0};
  std::vector<std::thread> senders;
  for (const char* name : {"one", "two"})
    senders.emplace_back([&, name] {
      auto own = store::open_store(address);
      ASSERT_TRUE(own.ok()) << own.error;
      SendOptions options;
      options.now = [] { return kNow; };
      // Each sender claims messages under its own name.
      options.claimer = name;
      // Small batches, so that both take turns while the other sends.
      options.batch = 3;
      for (int round = 0; round < 200; ++round) {
        auto sent = send_outbox(*own.value, channels, options);
        ASSERT_TRUE(sent.ok()) << sent.error;
        delivered += sent.value.delivered;
        // A round with no attempts means nothing due is left for this sender.
        if (sent.value.attempts.empty()) break;
      }
    });
  for (std::thread& t : senders) t.join();
  EXPECT_EQ(delivered.load(), 60);
  const std::vector<std::string> received = hook.received();
  EXPECT_EQ(received.size(), 60u);
  // 60 distinct bodies received: every message exactly once.
  EXPECT_EQ(std::set<std::string>(received.begin(), received.end()).size(), 60u);
}

TEST_P(NotifyStore, ARobotsRateLimitWaitsAndAConfigurationErrorIsNotTriedForever) {
  auto s = open();
  ASSERT_TRUE(s);
  FakeServer server;
  FakeRobot robot(server, RobotKind::DingTalk, "T", "SEC");
  Channels channels;
  channels.channels = {robot_channel("ding", ChannelType::DingTalk, robot.url(), "SEC"),
                       robot_channel("wrong", ChannelType::DingTalk, robot.url(), "NOT-THE-SECRET")};
  std::int64_t clock = kNow;
  SendOptions options;
  options.now = [&] { return clock; };
  // 25 messages for the good channel and one for the channel with the wrong secret.
  for (int i = 0; i < 25; ++i) queue(*s, {"ding"}, clock, "message " + std::to_string(i));
  queue(*s, {"wrong"}, clock, "never");
  auto first = send_outbox(*s, channels, options);
  ASSERT_TRUE(first.ok()) << first.error;
  // 20 go out on the first pass and 5 wait, which matches a limit of 20 per minute. The message
  // for the wrong secret is given up at once.
  EXPECT_EQ(first.value.delivered, 20);
  EXPECT_EQ(first.value.waiting, 5);
  EXPECT_EQ(first.value.given_up, 1);
  EXPECT_EQ(robot.received().size(), 20u);
  // The configuration error: given up at once, with the service's code.
  const auto outbox = s->outbox().value;
  EXPECT_EQ(outbox[0].state, OutboxState::Failed);
  EXPECT_EQ(outbox[0].attempts, 1);
  EXPECT_NE(outbox[0].reason.find("errcode 310000 (sign not match"), std::string::npos) << outbox[0].reason;
  // A minute later the five that waited go out, in their order; the robot's own limit (its
  // real clock) answers 130101 meanwhile, which waits again rather than dropping anything.
  robot.set_rate_limit(1000);
  // 61 seconds takes the clock past the minute, so the five waiting messages become due. The
  // fake's own limit is raised to 1000 so they go through.
  clock += 61;
  ASSERT_TRUE(send_outbox(*s, channels, options).ok());
  const std::vector<std::string> received = robot.received();
  ASSERT_EQ(received.size(), 25u);
  // They arrive in the order they were queued.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(received[static_cast<size_t>(i)], "message " + std::to_string(i));
  robot.lie_next(1, 130101, "send too fast, exceed 20 times per minute");
  queue(*s, {"ding"}, clock, "after");
  auto limited = send_outbox(*s, channels, options);
  EXPECT_EQ(limited.value.waiting, 1);
  // A rate-limit answer does not count as an attempt, and it moves the next attempt one minute on.
  EXPECT_EQ(s->outbox().value[0].attempts, 0);
  EXPECT_EQ(s->outbox().value[0].next_attempt, clock + 60);
}

// One morning's digest as each of the five channels receives it: with TESSALY_DIGEST_SHOT set,
// written to that file as a record for people to read.
TEST_P(NotifyStore, AMorningDigestReachesEveryKindOfChannel) {
  if (GetParam() == Backend::Postgres) GTEST_SKIP() << "one backend is enough for the record";
  auto s = open();
  ASSERT_TRUE(s);
  // Results eight hours and half an hour before kNow, standing for a night run and a morning run.
  const std::int64_t night = kNow - 8 * 3600, morning = kNow - 1800;
  std::vector<ItemResult> inclusion;
  for (auto [domain, before, after] : std::vector<std::tuple<const char*, int, int>>{
           {"a.com", 1234, 0}, {"b.com", 56000, 21000}, {"c.com", 800, 790}}) {
    ItemResult r1 = inclusion_at(night, before), r2 = inclusion_at(morning, after);
    r1.item = r2.item = domain;
    inclusion.push_back(r1);
    inclusion.push_back(r2);
  }
  seed(*s, inclusion);
  ItemResult t1 = title_at(night, "小明的花店"), t2 = title_at(morning, "澳门赌场 官方网站");
  t1.item = t2.item = "shop.cn";
  seed(*s, {t1, t2});
  // A site that failed both runs and has no title.
  ItemResult down1 = title_at(night, ""), down2 = title_at(morning, "");
  down1.item = down2.item = "gone.net";
  down1.outcome = down2.outcome = store::Outcome::Failed;
  seed(*s, {down1, down2});
  ASSERT_TRUE(update_alert_states(*s, kNow).ok());

  fakes::trust_test_ca();
  FakeServer server;
  FakeRobot wecom(server, RobotKind::WeCom, "K");
  FakeRobot ding(server, RobotKind::DingTalk, "T", "SEC1");
  FakeRobot feishu(server, RobotKind::Feishu, "H", "SEC2");
  FakeRobot hook(server, RobotKind::Webhook, "", "SEC3");
  FakeSmtp smtp(FakeSmtp::Mode::StartTls, "alerts@example.com", "pw");
  Channel mail;
  mail.name = "mail";
  mail.type = ChannelType::Email;
  mail.smtp = smtp.url();
  mail.user = "alerts@example.com";
  mail.password = "pw";
  mail.from = "alerts@example.com";
  mail.to = {"ops@example.com"};
  Channels channels;
  channels.channels = {robot_channel("wecom", ChannelType::WeCom, wecom.url()),
                       robot_channel("dingtalk", ChannelType::DingTalk, ding.url(), "SEC1"),
                       robot_channel("feishu", ChannelType::Feishu, feishu.url(), "SEC2"), mail,
                       robot_channel("webhook", ChannelType::Webhook, hook.url(), "SEC3")};
  auto queued = queue_notices(*s, kNow, kDay,
                              [&](const auto& n) { return digest_messages(channels.channels, n, kNow); });
  // Four alerts: two drops, the title change and the failing site, with one notice each.
  ASSERT_EQ(queued.value.size(), 4u) << queued.error;
  SendOptions options;
  options.now = [] { return kNow; };
  auto sent = send_outbox(*s, channels, options);
  // Five deliveries, one digest per channel.
  ASSERT_EQ(sent.value.delivered, 5) << sent.error;
  const std::string wecom_text = wecom.received().at(0);
  EXPECT_NE(wecom_text.find("a.com 收录降为0（上次1,234）"), std::string::npos) << wecom_text;
  EXPECT_NE(wecom_text.find("b.com 收录降为21,000（上次56,000）"), std::string::npos) << wecom_text;
  EXPECT_EQ(wecom_text.find("c.com"), std::string::npos);
  // All three robots get the same text.
  EXPECT_EQ(ding.received().at(0), wecom_text);
  EXPECT_EQ(feishu.received().at(0), wecom_text);
  const std::string mail_data = smtp.received().at(0).data;
  // The first 20 bytes after the title line must appear in the mail data.
  EXPECT_NE(mail_data.find(wecom_text.substr(wecom_text.find('\n') + 1, 20)), std::string::npos);
  const Json document = Json::parse(hook.received().at(0));
  EXPECT_EQ(document["alerts"].size(), 4u);

  // Only when the variable is set is a record written to that path, with each channel's received
  // text under its own heading.
  if (const char* shot = std::getenv("TESSALY_DIGEST_SHOT")) {
    std::string record = "# 一个早晨的摘要，五个通道的假服务各自收到的正文\n\n";
    record += "## 企业微信群机器人（text.content）\n" + wecom_text + "\n\n";
    record += "## 钉钉群机器人（text.content，加签）\n" + ding.received().at(0) + "\n\n";
    record += "## 飞书机器人（content.text，加签）\n" + feishu.received().at(0) + "\n\n";
    record += "## 邮件（SMTP STARTTLS，DATA 之后）\n" + mail_data + "\n";
    record += "## Webhook（JSON，X-Tessaly-Signature）\n" + document.dump(2) + "\n";
    ASSERT_TRUE(write_file(shot, record));
  }
}

}  // namespace
}  // namespace tessaly::monitor
