// tessaly-cli against hostile answers (tests/fakes/faults.h) and hostile local input: each run
// ends by itself with a clear outcome; standard output, standard error and the store (read back
// with `history`) hold no control byte a remote service sent; and what a page does say is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "core/text/files.h"
#include "fakes/baidu_search.h"
#include "fakes/chinaz.h"
#include "fakes/fake_server.h"
#include "fakes/faults.h"
#include "fakes/ip138.h"
#include "fakes/sites.h"
#include "support/test_support.h"

using namespace tessaly;
using namespace tessaly::fakes;
using namespace tessaly::test;

namespace {

// A byte that drives a terminal or ends a C string: ESC, BEL, NUL, or any other control byte but
// the line break of the output.
bool has_control_bytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\n') || byte == 0x7F;
  });
}

std::string shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text)
    out += c < 0x20 ? "\\x" + std::to_string(c) : std::string(1, static_cast<char>(c));
  return out;
}

}  // namespace

TEST(CliHostile, TheAccessTestReadsEveryHostilePage) {
  FakeServer server;
  std::string input;
  for (HostilePage page : all_hostile_pages()) {
    const std::string path = "/hostile" + std::to_string(static_cast<int>(page));
    server.handle("GET", path, hostile_page_handler(page));
    input += server.base_url() + path + "\n";
  }
  TempFolder folder;
  CliOptions options = in_folder(folder.path());
  options.input = input;
  CliResult r = run_cli({"access", "--format", "csv"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(has_control_bytes(r.out + r.err)) << shown(r.out + r.err);
  const std::vector<std::string> lines = r.lines();
  ASSERT_EQ(lines.size(), all_hostile_pages().size() + 1);
  for (size_t i = 0; i < all_hostile_pages().size(); ++i) {
    const HostilePage page = all_hostile_pages()[i];
    SCOPED_TRACE(hostile_page_name(page));
    const std::string& line = lines[i + 1];
    // A page without a closing tag has no title; a zero byte or escapes in one do not hide it.
    if (hostile_page_title(page).empty()) {
      EXPECT_NE(line.find(",no,,empty"), std::string::npos) << line;
    } else {
      EXPECT_NE(line.find(",yes,"), std::string::npos) << line;
      EXPECT_NE(line.find(hostile_page_title(page)), std::string::npos) << line;
    }
    CliResult history =
        run_cli({"history", server.base_url() + "/hostile" + std::to_string(static_cast<int>(page))},
                in_folder(folder.path()));
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_FALSE(has_control_bytes(history.out)) << shown(history.out);
  }
}

// Each remote field a tool prints and records, with terminal escapes hidden in it by the service.
TEST(CliHostile, RemoteFieldsArePrintedAndStoredWithoutControlBytes) {
  const std::string& esc = terminal_escapes();
  struct Case {
    const char* name;
    const char* command;
    const char* endpoint;
    // Sets up the service's fake on the server; the fake lives as long as what it gives.
    std::function<std::shared_ptr<void>(FakeServer&)> serve;
    std::string says;  // a piece of the output that must stay
  };
  const Case cases[] = {
      {"whois", "whois", "CHINAZ_WHOIS",
       [&](FakeServer& server) {
         auto chinaz = std::make_shared<FakeChinaz>(server);
         chinaz->set_whois("a.com", {.registrar = "Reg" + esc + "Inc",
                                     .name_servers = esc + "ns1.a.com",
                                     .dns_servers = "dns.a.com",
                                     .updated = "2024-01-02",
                                     .created = "2001-05-06",
                                     .expires = "2030-07-08" + esc});
         return std::shared_ptr<void>(chinaz);
       },
       "Reg"},
      {"ip", "ip", "IP138_LOOKUP",
       [&](FakeServer& server) {
         auto ip138 = std::make_shared<FakeIp138>(server);
         ip138->set_domain("a.com", "1.2.3.4" + esc, esc + "北京市");
         return std::shared_ptr<void>(ip138);
       },
       "1.2.3.4"},
      {"inclusion", "inclusion", "BAIDU_WEB_SEARCH",
       [&](FakeServer& server) {
         auto baidu = std::make_shared<FakeBaiduSearch>(server);
         baidu->set_site("a.com", {"12" + esc, "1", "2", esc});
         return std::shared_ptr<void>(baidu);
       },
       "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    const std::shared_ptr<void> fake = c.serve(server);
    EndpointsFile endpoints({{c.endpoint, &server}});
    TempFolder folder;
    CliOptions options = in_folder(folder.path());
    options.input = "a.com\n";
    std::vector<std::string> args = {c.command, "--endpoints", endpoints.path()};
    if (c.command != std::string("ip")) args.insert(args.end(), {"--delay", "0"});
    CliResult r = run_cli(args, options);
    EXPECT_FALSE(has_control_bytes(r.out + r.err)) << shown(r.out + r.err);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    CliResult history = run_cli({"history", "a.com"}, in_folder(folder.path()));
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_NE(history.out.find(c.says), std::string::npos) << history.out;
    EXPECT_FALSE(has_control_bytes(history.out)) << shown(history.out);
  }
}

// Local input without bounds (a device without end, a file of one huge line) is refused with the
// limit named; an item echoed to standard error is cut, and a zero byte in it does not end the
// report early.
TEST(CliHostile, LocalInputHasLimitsAndEchoesStayShort) {
  TempFolder folder;
  const std::string long_line = folder.file("long.txt");
  ASSERT_TRUE(write_file(long_line, "a.com\n" + std::string((1 << 20) + 1, 'x') + "\n"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {"a device without end",
       {"dedupe", "/dev/zero"},
       "line 1 of /dev/zero is longer than 1 MiB, the limit for one line"},
      {"a line over the limit", {"dedupe", long_line}, "line 2 of " + long_line + " is longer than 1 MiB"},
      {"an option's file", {"vocabulary", "--provinces", long_line}, "is longer than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliResult r = run_cli(c.args, with_input("a\n"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 1000u);
  }

  const std::string dead = "http://127.0.0.1:" + std::to_string(unused_port()) + "/";
  CliResult r = run_cli({"access"}, with_input(dead + std::string(500'000, 'p') + "\n" + dead + "x" +
                                               std::string(1, '\0') + "after-the-zero\n"));
  EXPECT_EQ(r.status, 1);
  EXPECT_LT(r.err.size(), 2000u) << r.err.size();
  EXPECT_NE(r.err.find("... (" + std::to_string(dead.size() + 500'000) + " bytes)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("after-the-zero: failed"), std::string::npos) << shown(r.err);
  EXPECT_FALSE(has_control_bytes(r.err)) << shown(r.err);
}
