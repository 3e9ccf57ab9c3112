#pragma once
// A subcommand of tessaly-cli: its name, what it does, the options it takes and its body. The
// body runs as the work of one job (core/jobs/job.h): Ctrl-C asks the job to stop, and the tool
// ends at its next checkpoint, keeping the lines it has written.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "cli/io.h"
#include "core/jobs/job.h"
#include "core/store/store_service.h"

namespace tessaly::cli {

// What a body works with.
struct Context {
  const Args& args;
  Job& job;
  Output& out;
  Problems& problems;
  // Items the command worked on (for the failure report's "N of M").
  long long items = 0;
  // The results store (--db, --no-record); null for commands without one.
  store::StoreService* store = nullptr;
  // The command's own exit status for a run that is done, when it is not 0 (alerts found: 3,
  // no fresh data: 4).
  int status = 0;
  // The run's results could not all be recorded (the exit status is then 1: a scheduled run
  // that drops standard error must not lose its history silently).
  bool recording_failed = false;
};

// A network command's run recorded into the results store beside its output: made before the
// tool starts, its run() goes to the tool's recording sink; when the command's body ends, the
// run ends as the job did, and a store that could not keep it is named on standard error with
// why, and the command exits with status 1 (its output stays the tool's).
class Recording {
 public:
  Recording(Context& c, store::Tool tool) : context_(c), run_(c.store, tool, &c.job) {}
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  store::RunRecording& run() { return run_; }

 private:
  Context& context_;
  store::RunRecording run_;
};

struct Command {
  const char* name;
  const char* group;    // the heading it is listed under
  const char* summary;  // one line (UTF-8)
  std::vector<Option> options;
  std::function<void(Context&)> run;
  bool network = false;  // takes --endpoints, --rate, --retries, --shard, --db and --no-record
  bool reads_input = true;
  // What the words after the options name when they are no input files ("DOMAIN").
  const char* operands = nullptr;
};

// The commands of each group (one file each).
void add_research_commands(std::vector<Command>& commands);
void add_domain_commands(std::vector<Command>& commands);
void add_content_commands(std::vector<Command>& commands);
void add_monitor_commands(std::vector<Command>& commands);
void add_schedule_commands(std::vector<Command>& commands);

// Every command, in the order the help lists them; one by name (null for none).
const std::vector<Command>& all_commands();
const Command* find_command(std::string_view name);
// Every option the command takes: its own, the network options when it is a network command,
// and the common ones.
std::vector<Option> command_options(const Command& command);

// What a schedule run hands the checks it starts, in their environment (never on a command
// line, where other users could read a store address with its password): the schedule line and
// slot the run comes from, and the store to record into when the schedule run was given --db.
inline constexpr const char* kScheduleCheckVariable = "TESSALY_SCHEDULE_CHECK";
inline constexpr const char* kScheduleSlotVariable = "TESSALY_SCHEDULE_SLOT";
inline constexpr const char* kScheduleStoreVariable = "TESSALY_SCHEDULE_STORE";

// Shared option texts.
inline const Option kThreadsOption{"threads", "N", "worker threads at once (default 10)"};

}  // namespace tessaly::cli
