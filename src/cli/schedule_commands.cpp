// Schedules on the command line (monitor/schedule.h): "schedule list" shows each check of
// schedule.conf with its last run and when it is due; "schedule run" runs the due checks, each
// as a child process of this program with the line's options, then evaluates and sends the
// alerts the same way; "schedule install" / "uninstall" put a systemd user timer in place that
// calls "schedule run" every few minutes.
//
// Two schedule runs at once never run a check twice: a lock file in the program folder keeps
// the processes of one machine from deciding at once, and each check's slot is claimed in the
// results store under a unique key, which also holds across machines sharing a PostgreSQL store.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <stdexcept>
#include <thread>

#include "cli/command.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "monitor/alerts.h"
#include "monitor/overview.h"
#include "monitor/schedule.h"

extern char** environ;

namespace tessaly::cli {
namespace {

using monitor::ScheduledCheck;

constexpr int kUsage = 2;
constexpr const char* kUnitName = "tessaly-schedule";
constexpr const char* kTimerCalendar = "*:0/5";  // every five minutes
constexpr const char* kCronTimes = "*/5 * * * *";
// Options a schedule line may not give: the schedule decides where its checks record, and a
// scheduled run is a recorded run.
constexpr const char* kRefusedOptions[] = {"db", "no-record", "program-folder", "help"};

// --- the schedule file ---------------------------------------------------------------------------

// A line's words checked against its command's own options, as the command would read them.
Utf8 check_line_options(const ScheduledCheck& check) {
  const Command* command = find_command(check.command);
  if (!command) return "\"" + check.command + "\" is no command";
  try {
    const Args args = parse_args(check.words, command_options(*command));
    for (const char* refused : kRefusedOptions)
      if (args.has(refused))
        return "--" + Utf8(refused) + " is not for a schedule line (the schedule's checks record into the " +
               "schedule's store, in its program folder)";
    parse_shard(args);
    if (args.inputs().empty()) return "names no list file for " + check.command;
    for (const Utf8& input : args.inputs())
      if (input == "-") return "reads no standard input (name a list file)";
  } catch (const UsageError& e) {
    return check.command + ": " + e.what();
  }
  return {};
}

Utf8 schedule_path(const Args& args) {
  return args.has("schedule") ? args.value("schedule") : program_path({"schedule.conf"});
}

monitor::Schedule read_schedule(const Args& args) {
  const Utf8 path = schedule_path(args);
  if (!file_exists(path))
    throw UsageError("no schedule: " + path +
                     " does not exist (one check a line: WHEN COMMAND [OPTIONS] FILE...)");
  if (::access(path.c_str(), R_OK) != 0) throw UsageError("cannot read the schedule " + path);
  monitor::Schedule schedule = monitor::parse_schedule(read_file(path), check_line_options);
  if (!schedule.errors.empty()) {
    Utf8 message = "the schedule " + path + " has bad lines, nothing runs:";
    for (const monitor::ScheduleError& e : schedule.errors) message += "\n  " + monitor::error_text(e);
    throw UsageError(message);
  }
  return schedule;
}

// --at: the time the schedule acts as if it were (seconds since 1970, or local "YYYY-MM-DD HH:MM").
std::int64_t schedule_now(const Args& args) {
  if (!args.has("at")) return store::now_seconds();
  const Utf8 text = args.value("at");
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      text.size() <= 12)
    return std::stoll(text);
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M", &tm);
  if (!end || *end != '\0')
    throw UsageError("--at takes a local time \"YYYY-MM-DD HH:MM\" or seconds since 1970, not \"" + text +
                     "\"");
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

store::Store& schedule_store(Context& c) {
  auto opened = c.store->store();
  if (!opened.ok()) throw std::runtime_error(gbk("cannot open the results store: " + opened.error));
  return *opened.value;
}

Text time_text(std::int64_t at) { return monitor::local_time_text(at); }

// --- schedule list -------------------------------------------------------------------------------

Utf8 ending_text(const store::ScheduleClaim& claim) {
  if (!claim.finished) return "running";
  if (claim.end) return Utf8(store::run_end_key(*claim.end));
  return "no run recorded";
}

void list_schedule(Context& c) {
  const monitor::Schedule schedule = read_schedule(c.args);
  const std::int64_t now = schedule_now(c.args);
  auto status = monitor::schedule_status(schedule_store(c), schedule, now);
  if (!status.ok()) throw std::runtime_error(gbk("cannot read the results store: " + status.error));
  c.out.set_columns({"line", "check", "last_run", "ending", "exit_status", "machine", "next_due", "due_now"});
  for (const monitor::CheckStatus& s : status.value) {
    Text last = "never run";
    Text last_time, ending, exit_status, machine;
    if (s.last) {
      last_time = time_text(s.last->claimed);
      ending = gbk(ending_text(*s.last));
      exit_status = s.last->exit_status ? to_text(*s.last->exit_status) : Text();
      machine = s.last->machine;
      last = "last run " + last_time + " " + ending + (exit_status.empty() ? "" : ", exit " + exit_status) +
             " (" + machine + ")";
    }
    const Text next = s.due_now ? "due now (" + time_text(s.next_due) + ")" : "next " + time_text(s.next_due);
    c.out.row(to_text(s.check.line) + "  " + gbk(s.check.text()) + "  |  " + last + "  |  " + next,
              {to_text(s.check.line), gbk(s.check.text()), last_time, ending, exit_status, machine,
               time_text(s.next_due), s.due_now ? "yes" : "no"});
  }
  c.out.flush();
  c.items = static_cast<long long>(status.value.size());
}

// --- schedule run --------------------------------------------------------------------------------

// The running program's own file.
Utf8 own_program() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) throw std::runtime_error("cannot find the program's own file (/proc/self/exe)");
  return Utf8(path, static_cast<size_t>(n));
}

// The program folder as an absolute path (children and timers run from other folders).
Utf8 absolute_program_folder() {
  const Utf8 folder = program_folder();
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real)
    throw std::runtime_error("cannot find the program folder " + folder + ": " + std::strerror(errno));
  Utf8 out = real;
  std::free(real);
  return out;
}

Utf8 absolute(const Utf8& path, const Utf8& folder) {
  if (path.empty() || path.front() == '/') return path;
  return join_path(folder, path);
}

// The words of a check with its relative files (list files, FILE options) made absolute against
// the program folder.
std::vector<Utf8> resolved_words(const ScheduledCheck& check, const Utf8& folder) {
  const std::vector<Option> known = command_options(*find_command(check.command));
  std::vector<Utf8> out;
  bool options_end = false;
  for (size_t i = 0; i < check.words.size(); ++i) {
    const Utf8& w = check.words[i];
    if (options_end || !w.starts_with("--")) {
      out.push_back(absolute(w, folder));
      continue;
    }
    if (w == "--") {
      options_end = true;
      out.push_back(w);
      continue;
    }
    const size_t eq = w.find('=');
    const Utf8 name = w.substr(2, eq == Utf8::npos ? Utf8::npos : eq - 2);
    auto option = std::find_if(known.begin(), known.end(), [&](const Option& o) { return name == o.name; });
    const bool file = option != known.end() && option->value_name && Utf8(option->value_name) == "FILE";
    if (eq != Utf8::npos) {
      out.push_back(file ? "--" + name + "=" + absolute(w.substr(eq + 1), folder) : w);
      continue;
    }
    out.push_back(w);
    if (option != known.end() && option->value_name && i + 1 < check.words.size()) {
      ++i;
      out.push_back(file ? absolute(check.words[i], folder) : check.words[i]);
    }
  }
  return out;
}

// Runs the program with `args` (standard input and output on /dev/null, standard error shared)
// and `extra_environment` added; its exit status (128 + signal when killed). A stop of the job
// hands the child SIGTERM, which stops it at its next checkpoint.
int run_child(Context& c, const std::vector<Utf8>& args, const std::vector<Utf8>& extra_environment) {
  std::vector<Utf8> environment = extra_environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(extra_environment.begin(), extra_environment.end(), [&](const Utf8& x) {
      return entry.substr(0, entry.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1);
    });
    if (!replaced) environment.emplace_back(entry);
  }
  std::vector<char*> argv, envp;
  for (const Utf8& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const Utf8& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);  // this thread blocks the stop signals
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(failed));

  bool stopping = false;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return 1;
    if (c.job.stop_requested() && !stopping) {
      ::kill(pid, SIGTERM);
      stopping = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The lock that keeps two schedule runs of this machine from deciding at once (held while the
// due checks are claimed).
class ScheduleLock {
 public:
  explicit ScheduleLock(const Utf8& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open the lock file " + path + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) throw std::runtime_error("cannot lock " + path + ": " + std::strerror(errno));
  }
  ~ScheduleLock() { ::close(fd_); }
  ScheduleLock(const ScheduleLock&) = delete;
  ScheduleLock& operator=(const ScheduleLock&) = delete;

 private:
  int fd_ = -1;
};

struct ClaimedCheck {
  ScheduledCheck check;
  store::ScheduleClaim claim;
};

// Claims each due check's newest slot (--now: every check, at its newest slot when that has not
// run, else at this moment); the checks this process took.
std::vector<ClaimedCheck> claim_due_checks(store::Store& store, const monitor::Schedule& schedule,
                                           std::int64_t now, bool every_check) {
  ScheduleLock lock(program_path({"schedule.lock"}));
  std::vector<ClaimedCheck> claimed;
  for (const ScheduledCheck& check : schedule.checks) {
    store::ScheduleClaim claim{.check = check.claim_key(),
                               .shard = check.shard,
                               .slot = monitor::latest_slot(check.when, now),
                               .machine = store::machine_name(),
                               .claimed = now};
    auto taken = store.claim_schedule_slot(claim);
    if (!taken.ok())
      throw std::runtime_error(gbk("cannot claim a check in the results store: " + taken.error));
    if (!taken.value && every_check && claim.slot != now) {
      claim.slot = now;
      taken = store.claim_schedule_slot(claim);
      if (!taken.ok())
        throw std::runtime_error(gbk("cannot claim a check in the results store: " + taken.error));
    }
    if (taken.value) claimed.push_back({check, claim});
  }
  return claimed;
}

// The alerts the store raises now, by item and rule (what "new" is measured against).
std::set<std::pair<Text, store::AlertKind>> current_alerts(store::Store& store, std::int64_t now) {
  auto found = monitor::find_alerts(store, now);
  if (!found.ok()) throw std::runtime_error(gbk("cannot read the alerts: " + found.error));
  std::set<std::pair<Text, store::AlertKind>> out;
  for (const monitor::Alert& a : found.value) out.insert({a.item, a.rule});
  return out;
}

const char* exit_meaning(int status) {
  switch (status) {
    case 0:
      return "done";
    case 1:
      return "some items failed";
    case 2:
      return "bad usage";
    case 3:
      return "alerts found";
    case 4:
      return "no fresh data";
    case 130:
      return "stopped";
    default:
      return "ended abnormally";
  }
}

void run_schedule(Context& c) {
  const monitor::Schedule schedule = read_schedule(c.args);
  const std::int64_t now = schedule_now(c.args);
  const Utf8 folder = absolute_program_folder();
  const Utf8 program = own_program();
  store::Store& store = schedule_store(c);
  const std::vector<ClaimedCheck> claimed = claim_due_checks(store, schedule, now, c.args.has("now"));
  const auto alerts_before = claimed.empty() ? std::set<std::pair<Text, store::AlertKind>>()
                                             : current_alerts(store, store::now_seconds());

  std::vector<Utf8> environment;
  if (c.args.has("db")) environment.push_back(Utf8(kScheduleStoreVariable) + "=" + c.args.value("db"));
  c.out.set_columns({"line", "check", "slot", "exit_status", "meaning"});
  bool failed = false;
  for (const ClaimedCheck& run : claimed) {
    if (c.job.stop_requested()) break;
    std::vector<Utf8> args = {program, run.check.command};
    const std::vector<Utf8> words = resolved_words(run.check, folder);
    args.insert(args.end(), words.begin(), words.end());
    args.insert(args.end(), {"--program-folder", folder});
    const store::RunOrigin origin{run.check.text(), run.claim.slot};
    std::vector<Utf8> child_environment = environment;
    child_environment.push_back(Utf8(kScheduleCheckVariable) + "=" + origin.schedule_check);
    child_environment.push_back(Utf8(kScheduleSlotVariable) + "=" + std::to_string(origin.schedule_slot));
    const int status = run_child(c, args, child_environment);
    store::ScheduleClaim finished = run.claim;
    finished.finished = store::now_seconds();
    finished.exit_status = status;
    const store::StoreStatus kept = store.finish_schedule_claim(finished, origin);
    if (!kept.ok())
      std::fprintf(stderr, "tessaly-cli: the end of a check was not recorded: %s\n", kept.error.c_str());
    c.out.row("ran line " + to_text(run.check.line) + " (" + gbk(run.check.text()) + "): exit " +
                  to_text(status) + ", " + exit_meaning(status),
              {to_text(run.check.line), gbk(run.check.text()), monitor::iso_time_text(run.claim.slot),
               to_text(status), exit_meaning(status)});
    c.out.flush();
    if (status != 0) {
      failed = true;
      std::fprintf(stderr, "tessaly-cli: schedule line %d (%s) ended with status %d (%s)\n", run.check.line,
                   run.check.text().c_str(), status, exit_meaning(status));
    }
  }
  c.items = static_cast<long long>(claimed.size());
  if (claimed.empty()) note("no check is due");
  if (c.job.stop_requested()) return;
  if (!claimed.empty()) {
    // What the checks brought: alerts that were not there before they ran (the workbench tells
    // the desktop about them).
    size_t brought = 0;
    for (const auto& alert : current_alerts(store, store::now_seconds()))
      brought += !alerts_before.count(alert);
    c.out.row("new alerts: " + to_text(static_cast<long long>(brought)),
              {"", "new alerts", "", to_text(static_cast<long long>(brought)), ""});
    c.out.flush();
  }

  // The alerts of what ran evaluated as a command, and sent (with what the outbox still holds)
  // when the program folder has alert channels; without them the alerts wait in the store.
  const bool notify = file_exists(join_path(folder, "channels.conf"));
  const Utf8 evaluation = notify ? "alerts --notify" : "alerts";
  std::vector<Utf8> evaluate = {program, "alerts", "--program-folder", folder};
  if (notify) evaluate.insert(evaluate.begin() + 2, "--notify");
  const int alerts = run_child(c, evaluate, environment);
  c.out.row(evaluation + ": exit " + to_text(alerts) + ", " + exit_meaning(alerts),
            {"", evaluation, "", to_text(alerts), exit_meaning(alerts)});
  c.out.flush();
  // 3: alerts found, 4: no fresh data (said by the command itself); neither is a failed run.
  if (alerts != 0 && alerts != 3 && alerts != 4) {
    failed = true;
    std::fprintf(stderr, "tessaly-cli: %s ended with status %d (%s)\n", evaluation.c_str(), alerts,
                 exit_meaning(alerts));
  }
  if (failed) c.status = 1;
}

// --- schedule install / uninstall ----------------------------------------------------------------

Utf8 unit_folder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  Utf8 base;
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw UsageError("neither XDG_CONFIG_HOME nor HOME is set");
    base = join_path(home, ".config");
  }
  return join_path(join_path(base, "systemd"), "user");
}

bool make_dirs(const Utf8& path) {
  for (size_t at = 1; at != Utf8::npos; at = path.find('/', at + 1)) {
    const Utf8 part = path.substr(0, at);
    if (!part.empty()) ::mkdir(part.c_str(), 0755);
  }
  ::mkdir(path.c_str(), 0755);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A word of a unit file's command line: quoted, with systemd's specifiers and variables kept
// literal.
Utf8 unit_word(const Utf8& word) {
  Utf8 out = "\"";
  for (char ch : word) {
    if (ch == '"' || ch == '\\') out += '\\';
    if (ch == '%') out += '%';
    if (ch == '$') out += '$';
    out += ch;
  }
  return out + "\"";
}

// A word of a crontab line: single-quoted for the shell, "%" (cron's line break) escaped.
Utf8 cron_word(const Utf8& word) {
  Utf8 out = "'";
  for (char ch : word) {
    if (ch == '\'')
      out += "'\\''";
    else if (ch == '%')
      out += "\\%";
    else
      out += ch;
  }
  return out + "'";
}

// The command the timer runs: this program's absolute path, the program folder, the schedule.
std::vector<Utf8> timer_command(const Args& args) {
  std::vector<Utf8> words = {own_program(), "schedule", "run", "--program-folder", absolute_program_folder()};
  if (args.has("schedule")) {
    char* real = ::realpath(args.value("schedule").c_str(), nullptr);
    if (!real) throw UsageError("cannot find the schedule " + args.value("schedule"));
    words.insert(words.end(), {"--schedule", real});
    std::free(real);
  }
  return words;
}

// Runs "systemctl --user ARGS..." quietly: whether it succeeded (false without a user manager
// or without systemctl).
bool systemctl(std::vector<Utf8> args) {
  args.insert(args.begin(), {"systemctl", "--user", "--quiet"});
  std::vector<char*> argv;
  for (const Utf8& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "systemctl", &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (failed != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool user_manager_reachable() { return systemctl({"show-environment"}); }

void install_schedule(Context& c) {
  read_schedule(c.args);  // a timer for a schedule that cannot run helps nobody
  const Utf8 folder = unit_folder();
  if (!make_dirs(folder)) throw std::runtime_error("cannot make the folder " + folder);
  const std::vector<Utf8> command = timer_command(c.args);
  Utf8 exec_start, cron_line = kCronTimes;
  for (const Utf8& w : command) {
    exec_start += (exec_start.empty() ? "" : " ") + unit_word(w);
    cron_line += " " + cron_word(w);
  }
  const Utf8 service = join_path(folder, Utf8(kUnitName) + ".service");
  const Utf8 timer = join_path(folder, Utf8(kUnitName) + ".timer");
  const Utf8 service_text =
      "[Unit]\nDescription=Tessaly: the due checks of the schedule\n\n"
      "[Service]\nType=oneshot\nExecStart=" +
      exec_start + "\n";
  const Utf8 timer_text =
      "[Unit]\nDescription=Tessaly: run the due checks of the schedule every five minutes\n\n"
      "[Timer]\nOnCalendar=" +
      Utf8(kTimerCalendar) +
      "\nPersistent=true\nRandomizedDelaySec=60\n\n"
      "[Install]\nWantedBy=timers.target\n";
  if (!replace_file(service, service_text) || !replace_file(timer, timer_text))
    throw std::runtime_error("cannot write " + service + " and " + timer);
  c.out.message("wrote " + service);
  c.out.message("wrote " + timer);
  const Utf8 timer_unit = Utf8(kUnitName) + ".timer";
  if (user_manager_reachable() && systemctl({"daemon-reload"}) &&
      systemctl({"enable", "--now", timer_unit})) {
    c.out.message("enabled " + timer_unit + ": the due checks run every five minutes");
    return;
  }
  c.out.message("no systemd user manager is reachable; to enable the timer, run:");
  c.out.message("  systemctl --user daemon-reload");
  c.out.message("  systemctl --user enable --now " + timer_unit);
  c.out.message("or add this line to the crontab (crontab -e):");
  c.out.message("  " + cron_line);
}

void uninstall_schedule(Context& c) {
  const Utf8 folder = unit_folder();
  const Utf8 timer_unit = Utf8(kUnitName) + ".timer";
  const Utf8 service = join_path(folder, Utf8(kUnitName) + ".service");
  const Utf8 timer = join_path(folder, timer_unit);
  const Utf8 wants = join_path(join_path(folder, "timers.target.wants"), timer_unit);
  const bool reachable = user_manager_reachable();
  if (reachable) systemctl({"disable", "--now", timer_unit});
  bool removed = false;
  for (const Utf8& path : {wants, timer, service}) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (::unlink(path.c_str()) != 0)
      throw std::runtime_error("cannot remove " + path + ": " + std::strerror(errno));
    if (path != wants) c.out.message("removed " + path);
    removed = true;
  }
  if (!removed) c.out.message("no schedule timer was installed in " + folder);
  if (reachable) {
    systemctl({"daemon-reload"});
    if (removed) c.out.message("disabled " + timer_unit);
    return;
  }
  c.out.message("no systemd user manager is reachable; where the timer was enabled, run:");
  c.out.message("  systemctl --user disable --now " + timer_unit);
  c.out.message("  systemctl --user daemon-reload");
  c.out.message("and remove a \"schedule run\" line of the crontab (crontab -e).");
}

void run_schedule_command(Context& c) {
  const std::vector<std::string>& inputs = c.args.inputs();
  if (inputs.size() != 1) throw UsageError("takes one of list, run, install, uninstall");
  const Utf8& action = inputs.front();
  if (c.args.has("now") && action != "run") throw UsageError("--now is for schedule run");
  if (action == "list")
    list_schedule(c);
  else if (action == "run")
    run_schedule(c);
  else if (action == "install")
    install_schedule(c);
  else if (action == "uninstall")
    uninstall_schedule(c);
  else
    throw UsageError("takes one of list, run, install, uninstall, not \"" + action + "\"");
}

}  // namespace

void add_schedule_commands(std::vector<Command>& commands) {
  commands.push_back(
      {"schedule",
       "Schedules (checks that run by themselves)",
       "checks that run by themselves: list, run (the due ones, then the alerts), install / uninstall",
       {{"schedule", "FILE", "the schedule (default: schedule.conf in the program folder)"},
        {"now", nullptr, "run: every check, due or not"},
        {"at", "TIME", "act as if it were TIME: local \"YYYY-MM-DD HH:MM\" or seconds since 1970"},
        {"db", "URL", "the results store (default: database.conf, else results.db)"}},
       run_schedule_command,
       false,
       false,
       "list|run|install|uninstall"});
}

}  // namespace tessaly::cli
