// tessaly-cli: the workbench's tools without a window, for scheduled runs. One subcommand per
// tool; each runs the tool's plain part as one job (Ctrl-C stops it at its next checkpoint).
// Exit status: 0 done, 1 some items failed or the results were not recorded (standard error
// says which), 2 bad usage, 3 alerts found (alerts), 4 no fresh data (alerts), 130 stopped by
// Ctrl-C or SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cli/command.h"
#include "core/http/pacing.h"
#include "core/services.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "core/version.h"

using namespace tessaly;
using namespace tessaly::cli;

namespace {

// These are the statuses set here. Any other status comes from the command's own context.status.
constexpr int kDone = 0, kItemsFailed = 1, kUsage = 2, kStopped = 130;

// These options are accepted and listed by every command; kNetworkOptions below are accepted only
// by network commands.
const std::vector<Option> kCommonOptions = {
    {"format", "text|csv|jsonl", "output: the tool's own lines (default), or CSV / JSON lines in UTF-8"},
    {"bom", nullptr, "CSV output: a UTF-8 byte-order mark first, for spreadsheet programs"},
    {"encoding", "utf8|gbk", "text output: UTF-8 with LF (default), or GBK with CR LF (the program's files)"},
    {"program-folder", "DIR", "the working folder (default: ~/.local/share/Tessaly when installed)"},
    {"help", nullptr, "this help"},
};
const std::vector<Option> kNetworkOptions = {
    {"endpoints", "FILE", "lines KEY = scheme://host[:port] pointing services elsewhere"},
    {"rate", "N", "at most N requests a second to any one host (default: no limit)"},
    {"retries", "N", "retries after HTTP 429 or 503, honouring Retry-After (default 3)"},
    {"shard", "K/N", "only every N-th item from the K-th on, K from 1 (1/3, 2/3, 3/3)"},
    {"db", "URL", "the results store to record into (default: database.conf, else results.db)"},
    {"no-record", nullptr, "do not record the results in the store"},
};

void print_options(const std::vector<Option>& options) {
  for (const Option& o : options) {
    std::string left = std::string("  --") + o.name + (o.value_name ? std::string(" ") + o.value_name : "");
    // Pads the option and its value name to 28 columns so that the help texts line up.
    std::printf("%-28s %s\n", left.c_str(), o.help);
  }
}

void print_usage(const std::vector<Command>& commands) {
  std::printf(
      "Usage: tessaly-cli COMMAND [OPTIONS] [FILE...]\n"
      "The workbench's tools without a window. Input lines come from the files (\"-\" is standard\n"
      "input) or from standard input, GBK or UTF-8.\n");
  std::string group;
  // A heading is printed whenever a command's group differs from the one before, so a group's
  // commands must be adjacent in the list to share a heading.
  for (const Command& c : commands) {
    if (group != c.group) {
      group = c.group;
      std::printf("\n%s:\n", c.group);
    }
    std::printf("  %-16s %s\n", c.name, c.summary);
  }
  std::printf(
      "\n'tessaly-cli COMMAND --help' lists a command's options.\n"
      "Exit status: 0 done, 1 some items failed or were not recorded (listed on standard\n"
      "error), 2 bad usage, 3 alerts found (alerts), 4 no fresh data (alerts),\n"
      "130 stopped (Ctrl-C).\n"
      "'tessaly-cli --version' shows the program folder and the results store in use.\n");
}

void print_command_help(const Command& c) {
  // The operand part is the command's own operands text, else " [FILE...]" for a command that
  // reads input, else nothing.
  const std::string operands = c.operands ? std::string(" ") + c.operands : c.reads_input ? " [FILE...]" : "";
  std::printf("Usage: tessaly-cli %s [OPTIONS]%s\n%s\n\nOptions:\n", c.name, operands.c_str(), c.summary);
  print_options(c.options);
  if (c.network) print_options(kNetworkOptions);
  print_options(kCommonOptions);
}

int usage_error(const std::string& command, const std::string& message) {
  // With a command, the message reads "tessaly-cli whois: ..." and suggests "tessaly-cli whois
  // --help"; without one, both lose the command name.
  std::fprintf(stderr, "tessaly-cli%s%s: %s\nTry 'tessaly-cli %s--help'.\n", command.empty() ? "" : " ",
               command.c_str(), message.c_str(), command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

// Turns SIGINT and SIGTERM into a stop request of the job; a second one ends the program at once.
class StopOnSignal {
 public:
  explicit StopOnSignal(Job& job) : job_(job) {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    // Blocking the signals before the job's threads start keeps them pending for sigtimedwait
    // instead of reaching their default action. This is why run constructs this object before
    // run_job.
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);  // every thread started from here on inherits it
    watcher_ = std::thread([this] { watch(); });
  }
  ~StopOnSignal() {
    // The watcher sees done_ within its 100 ms wait, so joining takes at most about that long.
    done_ = true;
    watcher_.join();
  }
  bool signalled() const { return signals_ > 0; }

 private:
  void watch() {
    timespec wait{0, 100'000'000};
    while (!done_) {
      // A timeout or an interruption returns below zero, and the loop then checks done_ again.
      if (sigtimedwait(&set_, nullptr, &wait) < 0) continue;
      // A second signal leaves at once with status 130 through _exit, without destructors or
      // flushing.
      if (++signals_ > 1) _exit(kStopped);
      job_.request_stop();
      static const char kStopping[] = "\ntessaly-cli: stopping (again to quit at once)\n";
      [[maybe_unused]] auto n = ::write(STDERR_FILENO, kStopping, sizeof(kStopping) - 1);
    }
  }
  Job& job_;
  sigset_t set_;
  std::atomic<bool> done_{false};
  std::atomic<int> signals_{0};
  std::thread watcher_;
};

// Points the services at the file's hosts; a usage error when it cannot be read.
void load_endpoints(Network& network, const std::string& path) {
  // Only existence is checked here; the lines are then read and handed to the network as endpoint
  // overrides.
  if (!file_exists(path)) throw UsageError("cannot read the endpoints file " + path);
  network.set_endpoint_overrides(read_line_file(path));
}

// A check a schedule started (cli/schedule_commands.cpp): its runs record the schedule line and
// slot it came from, into the store the schedule run was given.
void take_schedule_origin(CoreServices& services, const Args& args) {
  const char* check = std::getenv(kScheduleCheckVariable);
  const char* slot = std::getenv(kScheduleSlotVariable);
  // A missing slot variable gives slot 0.
  if (check && *check) services.store().set_run_origin({check, slot ? std::atoll(slot) : 0});
  const char* address = std::getenv(kScheduleStoreVariable);
  // The schedule's store address applies only when --db was not given, and --no-record still turns
  // recording off.
  if (address && *address && !args.has("db")) services.store().configure(address, !args.has("no-record"));
}

int run(const Command& command, const std::vector<std::string>& words) {
  const std::vector<Option> known = command_options(command);

  // The run's program folder, network and results store.
  CoreServices services;
  ServicesInForce services_in_force(services);
  Job job;
  std::unique_ptr<Output> out;
  Args args;
  // Any parse, option or format error up to the Output's creation returns status 2 before a job is
  // set up.
  try {
    args = parse_args(words, known);
    if (args.has("help")) {
      print_command_help(command);
      return kDone;
    }
    if (!command.reads_input && !command.operands && !args.inputs().empty())
      throw UsageError("takes no input files (" + args.inputs().front() + ")");
    std::string format = args.choice("format", "text", {"text", "csv", "jsonl"});
    bool gbk_text = args.choice("encoding", "utf8", {"utf8", "gbk"}) == "gbk";
    if (args.has("program-folder")) services.set_program_folder(args.value("program-folder"));
    if (command.network) {
      if (args.has("endpoints")) load_endpoints(services.network(), args.value("endpoints"));
      // Pacing starts from configured_pacing given a base of 3 retries. --rate and --retries (0 to
      // 100) then override it.
      RequestPacing pacing = configured_pacing(RequestPacing{.retries = 3});
      pacing.per_second = args.decimal("rate", pacing.per_second);
      pacing.retries = static_cast<int>(args.number("retries", pacing.retries, 0, 100));
      job.set_pacing(pacing);
      parse_shard(args);  // a bad shard is refused before anything runs
    }
    if (args.has("bom") && format != "csv") throw UsageError("--bom goes with --format csv");
    out = std::make_unique<Output>(format == "csv"     ? Format::Csv
                                   : format == "jsonl" ? Format::Jsonl
                                                       : Format::Text,
                                   gbk_text, stdout, args.has("bom"));
  } catch (const UsageError& e) {
    return usage_error(command.name, e.what());
  }

  Problems problems;
  services.store().configure(args.value("db"), !args.has("no-record"));
  take_schedule_origin(services, args);
  Context context{args, job, *out, problems};
  context.store = &services.store();
  std::string usage, write_error;
  // A failed write stops the job and keeps the reason, which is reported only after the job has
  // ended.
  out->on_write_error([&](const Utf8& why) {
    write_error = why;
    job.request_stop();
  });
  JobOutcome outcome;
  {
    StopOnSignal stop_on_signal(job);
    // A UsageError thrown by the command is caught inside the job and kept, so it ends as status 2
    // after the job rather than as a job failure.
    outcome = run_job(job, [&] {
      try {
        command.run(context);
      } catch (const UsageError& e) {
        usage = e.what();
      }
    });
    // Flushing while StopOnSignal is still in place means a signal during the last write still
    // becomes a stop request.
    out->flush();
  }
  // The order of checks sets the status. A usage error gives 2. Next the problem list is printed,
  // and then a write error gives 1, a stop 130 and a job failure 1. After that, failed items or an
  // unrecorded run give 1, and otherwise the command's own status is returned.
  if (!usage.empty()) return usage_error(command.name, usage);
  bool failed_items = problems.report(context.items);
  if (!write_error.empty()) {
    std::fprintf(stderr, "tessaly-cli: cannot write the output: %s\n", write_error.c_str());
    return kItemsFailed;
  }
  switch (outcome.end) {
    case JobEnd::Stopped:
      std::fputs("tessaly-cli: stopped\n", stderr);
      return kStopped;
    case JobEnd::Failed:
      std::fprintf(stderr, "tessaly-cli: %s\n", utf8(outcome.message).c_str());
      return kItemsFailed;
    case JobEnd::Done:
      break;
  }
  if (failed_items || context.recording_failed) return kItemsFailed;
  return context.status;
}

}  // namespace

namespace tessaly::cli {

const std::vector<Command>& all_commands() {
  // The list is built once, on first use. The order of the add calls is the order in which help
  // lists commands and lookup searches them.
  static const std::vector<Command> commands = [] {
    std::vector<Command> made;
    add_research_commands(made);
    add_domain_commands(made);
    add_content_commands(made);
    add_monitor_commands(made);
    add_schedule_commands(made);
    return made;
  }();
  return commands;
}

const Command* find_command(std::string_view name) {
  // A linear search: the first command with the name is returned, or null when none matches.
  for (const Command& c : all_commands())
    if (name == c.name) return &c;
  return nullptr;
}

std::vector<Option> command_options(const Command& command) {
  std::vector<Option> known = command.options;
  known.insert(known.end(), kCommonOptions.begin(), kCommonOptions.end());
  // The command's own options come first, then the common ones, then the network ones for network
  // commands only.
  if (command.network) known.insert(known.end(), kNetworkOptions.begin(), kNetworkOptions.end());
  return known;
}

Recording::~Recording() {
  // The stored run is ended in the destructor, so leaving a Recording's scope finishes the run. A
  // failure sets recording_failed, which makes the exit status 1, and the message names the
  // store's location.
  const store::StoreStatus status = run_.end();
  if (status.ok()) return;
  context_.recording_failed = true;
  std::fprintf(stderr, "tessaly-cli: results not recorded in the store (%s): %s\n",
               context_.store->location().c_str(), status.error.c_str());
}

}  // namespace tessaly::cli

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  const std::vector<Command>& commands = all_commands();
  // No arguments print the usage and exit with 2; --help, -h or help print it and exit with 0.
  if (words.empty()) {
    print_usage(commands);
    return kUsage;
  }
  const std::string& name = words.front();
  if (name == "--help" || name == "-h" || name == "help") {
    print_usage(commands);
    return kDone;
  }
  // --version is handled before command lookup, so it needs no command.
  if (name == "--version") {
    // Which copy runs, and where it keeps its files: a portable copy keeps them beside itself,
    // an installed one in the per-user data folder.
    const std::string program = executable_folder();
    std::printf("tessaly-cli %s\nprogram: %s (%s)\nprogram folder: %s\nresults store: %s\n", kVersion,
                program.c_str(), is_installed_folder(program) ? "installed" : "portable",
                program_folder().c_str(), store::store_location(store::store_address({})).c_str());
    return kDone;
  }
  auto it = std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return name == c.name; });
  if (it == commands.end()) return usage_error({}, "unknown command \"" + name + "\"");
  // The command name is removed so that run sees only its options and files.
  words.erase(words.begin());
  return run(*it, words);
}
