#pragma once
// Schedules: the checks that run by themselves, one a line of "schedule.conf" in the program
// folder:
//
//   WHEN  COMMAND [OPTIONS] [LIST-FILE...]
//
// WHEN is "daily HH:MM", "weekly mon|tue|wed|thu|fri|sat|sun HH:MM", "hourly" (at the full hour)
// or "every Nh" (every N hours, counted from midnight); HH:MM is local time. COMMAND and its
// options are those of the command line's network commands (schedulable_commands()); lines
// starting with "#" and empty lines are left out; LF, CR LF and CR all end a line. A word may be
// put in double quotes (a path with spaces).
//
// Each line's time slots are the moments WHEN names. A check is due when its newest slot at or
// before now has not been claimed: a run after the machine was off for days runs it once, for
// the newest slot, not once per missed slot. Claims live in the results store with a unique key
// per (check, shard, slot), so two schedule runs at once, also on two machines sharing a
// PostgreSQL store, run each check once per slot.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/store/store.h"
#include "core/text/text.h"

namespace tessaly::monitor {

// The commands a schedule line may run, in the order the command line lists them.
const std::vector<std::string_view>& schedulable_commands();

enum class Cadence { Daily, Weekly, Hourly, EveryHours };

struct ScheduleWhen {
  Cadence cadence = Cadence::Daily;
  int hour = 0, minute = 0;  // Daily, Weekly
  int weekday = 0;           // Weekly: 0 Sunday ... 6 Saturday
  int hours = 1;             // EveryHours: 1 to 720
};

struct ScheduledCheck {
  int line = 0;  // its line in the file, from 1
  ScheduleWhen when;
  Utf8 when_text;  // as normalised: "daily 06:00", "weekly mon 07:30", "hourly", "every 6h"
  Utf8 command;
  std::vector<Utf8> words;  // the options and list files, as written
  Utf8 shard;               // the value of --shard, "" without one

  // The line with single spaces (quoting the words that need it): what a run records as the
  // schedule line it came from.
  Utf8 text() const;
  // The line without its --shard option: with the shard, the key a slot is claimed under.
  Utf8 claim_key() const;
};

struct ScheduleError {
  int line = 0;
  Utf8 message;
};

struct Schedule {
  std::vector<ScheduledCheck> checks;
  std::vector<ScheduleError> errors;  // bad lines: nothing may run while there is one
};

// Checks a line's options and list files against its command's own: "" when good, else why.
using CheckValidator = std::function<Utf8(const ScheduledCheck&)>;

// Parses the text of a schedule (UTF-8; GBK is converted), validating each line's words with
// `validate` when given.
Schedule parse_schedule(std::string_view text, const CheckValidator& validate = {});
// "line 3: ..." for messages.
Utf8 error_text(const ScheduleError& error);

// The newest slot at or before `now`, and the first slot after `after` (seconds since 1970 UTC;
// the slots are in local time, so a daily check keeps its hour across a change of summer time).
std::int64_t latest_slot(const ScheduleWhen& when, std::int64_t now);
std::int64_t next_slot(const ScheduleWhen& when, std::int64_t after);

// What a schedule view shows of a check: its last run (a claim and how it ended) and when it is
// due next. `due_now` when its newest slot has not run: the next schedule run runs it.
struct CheckStatus {
  ScheduledCheck check;
  std::optional<store::ScheduleClaim> last;
  bool due_now = false;
  std::int64_t next_due = 0;  // the slot it runs for when due now, else the next slot
};
store::StoreResult<std::vector<CheckStatus>> schedule_status(store::Store& store, const Schedule& schedule,
                                                             std::int64_t now);

// Writes an edited schedule when every line of it is good (atomically: the old file stays
// whole otherwise). The errors say why not; a file that cannot be written is an error of line 0.
std::vector<ScheduleError> save_schedule(const Utf8& path, std::string_view text,
                                         const CheckValidator& validate = {});

}  // namespace tessaly::monitor
