/*
 * Reads the schedule file into checks ("daily 07:00 inclusion a.txt"), keeping one error per bad
 * line, and works out each check's slots in local time. parse_schedule splits each line into
 * words, reads the WHEN part with parse_when, checks the command against schedulable_commands and
 * then runs the optional validator. latest_slot gives the newest slot at or before a time, and
 * next_slot probes forward from it. schedule_status matches the store's last claims by claim_key
 * and shard to tell which checks are due. save_schedule writes the file only when every line
 * parses.
 */
#include "monitor/schedule.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include "core/text/charset.h"
#include "core/text/files.h"

namespace tessaly::monitor {
namespace {

constexpr std::int64_t kHour = 3600;
// The index equals tm_wday (Sunday is 0), which latest_slot relies on when it steps back to the
// weekday.
constexpr const char* kWeekdays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

Utf8 lower(std::string_view s) {
  Utf8 out(s);
  // Only ASCII letters change; the byte is cast to unsigned char because std::tolower is undefined
  // for negative values other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The words of a line: split at blanks, a word in double quotes kept whole (\" and \\ inside).
// nullopt when a quote is not closed.
std::optional<std::vector<Utf8>> split_words(std::string_view line) {
  std::vector<Utf8> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    Utf8 word;
    bool quoted = false;
    // A quote toggles quoting anywhere in a word, so a"b c"d is the single word "ab cd".
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      const char c = line[i++];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
        word += line[i++];
      } else {
        word += c;
      }
    }
    if (quoted) return std::nullopt;
    words.push_back(std::move(word));
  }
  return words;
}

Utf8 quoted_word(const Utf8& word) {
  // Empty words, and words with blanks, quotes or backslashes, are quoted and escaped so
  // split_words reads them back unchanged; "" reads back as an empty word.
  const bool plain = !word.empty() && word.find_first_of(" \t\"\\") == Utf8::npos;
  if (plain) return word;
  Utf8 out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// "HH:MM" with 0 <= HH <= 23 and 0 <= MM <= 59.
bool parse_clock(std::string_view text, ScheduleWhen& when) {
  const size_t colon = text.find(':');
  // The colon must be at position 1 or 2 with exactly two digits after it: "7:05" and "07:05"
  // pass, "07:5" and "007:05" fail.
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3) return false;
  auto digits = [](std::string_view d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string_view h = text.substr(0, colon), m = text.substr(colon + 1);
  if (!digits(h) || !digits(m)) return false;
  when.hour = std::stoi(Utf8(h));
  when.minute = std::stoi(Utf8(m));
  // The range is checked after both fields are stored, so `when` keeps the parsed values even when
  // this returns false.
  return when.hour <= 23 && when.minute <= 59;
}

Utf8 two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Reads WHEN from the front of the words; how many words it took, or 0 with `why` set.
size_t parse_when(const std::vector<Utf8>& words, ScheduledCheck& check, Utf8& why) {
  // parse_schedule passes only lines with at least one word, so words[0] exists.
  const Utf8 first = lower(words[0]);
  ScheduleWhen& when = check.when;
  const Utf8 clock_help = "a time HH:MM (00:00 to 23:59)";
  if (first == "daily") {
    when.cadence = Cadence::Daily;
    if (words.size() < 2 || !parse_clock(words[1], when)) {
      why = "\"daily\" needs " + clock_help + (words.size() < 2 ? "" : ", not \"" + words[1] + "\"");
      return 0;
    }
    // when_text is normalised ("DAILY 7:05" becomes "daily 07:05"); claim_key builds on it, so
    // spellings that mean the same time claim alike.
    check.when_text = "daily " + two_digits(when.hour) + ":" + two_digits(when.minute);
    return 2;
  }
  if (first == "weekly") {
    when.cadence = Cadence::Weekly;
    const Utf8 day = words.size() > 1 ? lower(words[1]) : "";
    // The day is lowercased first, so "Mon" and "MON" are both accepted.
    auto found = std::find(std::begin(kWeekdays), std::end(kWeekdays), day);
    if (found == std::end(kWeekdays)) {
      why = "\"weekly\" needs a day: mon, tue, wed, thu, fri, sat or sun" +
            (words.size() < 2 ? Utf8() : ", not \"" + words[1] + "\"");
      return 0;
    }
    when.weekday = static_cast<int>(found - std::begin(kWeekdays));
    if (words.size() < 3 || !parse_clock(words[2], when)) {
      why = "\"weekly " + day + "\" needs " + clock_help +
            (words.size() < 3 ? "" : ", not \"" + words[2] + "\"");
      return 0;
    }
    check.when_text = "weekly " + day + " " + two_digits(when.hour) + ":" + two_digits(when.minute);
    return 3;
  }
  if (first == "hourly") {
    when.cadence = Cadence::Hourly;
    check.when_text = "hourly";
    return 1;
  }
  if (first == "every") {
    when.cadence = Cadence::EveryHours;
    const Utf8 n = words.size() > 1 ? lower(words[1]) : "";
    // One to three digits and then "h" are accepted: "6h" gives 6 and "720h" gives 720, while "6",
    // "0h" and "1000h" all fail the range check below.
    const bool digits = n.size() >= 2 && n.size() <= 4 && n.back() == 'h' &&
                        std::all_of(n.begin(), n.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
    when.hours = digits ? std::stoi(n.substr(0, n.size() - 1)) : 0;
    if (when.hours < 1 || when.hours > 720) {
      why = "\"every\" needs a number of hours from 1h to 720h" +
            (words.size() < 2 ? Utf8() : ", not \"" + words[1] + "\"");
      return 0;
    }
    // Leading zeros are dropped, so "every 06h" becomes "every 6h".
    check.when_text = "every " + std::to_string(when.hours) + "h";
    return 2;
  }
  why = "a line starts with when it runs: daily HH:MM, weekly DAY HH:MM, hourly or every Nh; not \"" +
        words[0] + "\"";
  return 0;
}

// Local time of `t`, and back (the hour as the clock shows it; -1 lets mktime find summer time).
std::tm local(std::int64_t t) {
  const std::time_t time = static_cast<std::time_t>(t);
  std::tm out{};
  localtime_r(&time, &out);
  return out;
}
std::int64_t from_local(std::tm tm) {
  // mktime also normalises fields out of range, such as a day of the month below 1, which the
  // daily and weekly cases rely on.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}
// The local offset from UTC at `t`, in seconds.
std::int64_t utc_offset(std::int64_t t) { return local(t).tm_gmtoff; }

}  // namespace

const std::vector<std::string_view>& schedulable_commands() {
  // This order is the one the unknown-command error lists.
  static const std::vector<std::string_view> commands = {"inclusion", "banned", "rank", "push",
                                                         "access",    "whois",  "ip"};
  return commands;
}

// The line is rebuilt from the normalised when_text, with the words re-quoted where they need it.
Utf8 ScheduledCheck::text() const {
  Utf8 out = when_text + " " + command;
  for (const Utf8& w : words) out += " " + quoted_word(w);
  return out;
}

// Both "--shard N" and "--shard=N" are left out, so "daily 07:00 inclusion --shard 2 a.txt" gives
// "daily 07:00 inclusion a.txt". Every shard of one check then shares a key, and the shard is
// matched separately.
Utf8 ScheduledCheck::claim_key() const {
  Utf8 out = when_text + " " + command;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--shard" && i + 1 < words.size()) {
      ++i;
      continue;
    }
    if (words[i].starts_with("--shard=")) continue;
    out += " " + quoted_word(words[i]);
  }
  return out;
}

Schedule parse_schedule(std::string_view text, const CheckValidator& validate) {
  // Text that is not valid UTF-8 is converted with utf8() before parsing.
  const Utf8 content = is_utf8(text) ? Utf8(text) : utf8(text);
  std::string_view rest = content;
  // A leading UTF-8 byte order mark is dropped so it does not become part of the first line's
  // first word.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  Schedule schedule;
  int number = 0;
  while (!rest.empty()) {
    // CR LF, a lone CR or a lone LF each end one line, so the numbers in errors count lines the
    // way an editor shows them.
    const size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos)
      rest = {};
    else
      rest.remove_prefix(end + (rest.substr(end).starts_with("\r\n") ? 2 : 1));
    ++number;
    const size_t first = line.find_first_not_of(" \t");
    // Blank lines and # comments are skipped but still counted.
    if (first == std::string_view::npos || line[first] == '#') continue;
    auto bad = [&](Utf8 why) { schedule.errors.push_back({number, std::move(why)}); };
    const std::optional<std::vector<Utf8>> words = split_words(line);
    if (!words) {
      bad("a double quote is not closed");
      continue;
    }
    ScheduledCheck check;
    check.line = number;
    Utf8 why;
    const size_t used = parse_when(*words, check, why);
    if (used == 0) {
      bad(why);
      continue;
    }
    if (words->size() <= used) {
      bad("names no command after \"" + check.when_text + "\"");
      continue;
    }
    check.command = (*words)[used];
    const auto& commands = schedulable_commands();
    if (std::find(commands.begin(), commands.end(), check.command) == commands.end()) {
      Utf8 list;
      for (std::string_view c : commands) list += (list.empty() ? "" : ", ") + Utf8(c);
      bad("\"" + check.command + "\" is no command a schedule runs (" + list + ")");
      continue;
    }
    check.words.assign(words->begin() + static_cast<std::ptrdiff_t>(used) + 1, words->end());
    for (size_t i = 0; i < check.words.size(); ++i) {
      // When --shard appears more than once, the last one wins; a trailing "--shard" with nothing
      // after it is ignored.
      if (check.words[i] == "--shard" && i + 1 < check.words.size()) check.shard = check.words[i + 1];
      if (check.words[i].starts_with("--shard=")) check.shard = check.words[i].substr(8);
    }
    // The validator is optional, and any non-empty message from it rejects the line.
    if (validate) {
      why = validate(check);
      if (!why.empty()) {
        bad(why);
        continue;
      }
    }
    schedule.checks.push_back(std::move(check));
  }
  return schedule;
}

Utf8 error_text(const ScheduleError& error) {
  return "line " + std::to_string(error.line) + ": " + error.message;
}

std::int64_t latest_slot(const ScheduleWhen& when, std::int64_t now) {
  switch (when.cadence) {
    case Cadence::Hourly: {
      std::tm tm = local(now);
      // An hourly check's slot is the start of the current local hour.
      tm.tm_min = tm.tm_sec = 0;
      return from_local(tm);
    }
    case Cadence::EveryHours: {
      // Counted in local time from midnight of the first day (so every 6h is 00, 06, 12, 18).
      const std::int64_t period = when.hours * kHour;
      // Example: at UTC+8 with every 6h, 02:30 UTC is 10:30 local. That lies 4.5h past a multiple
      // of 6h, so the slot is 06:00 local, which is 22:00 UTC the day before. The double modulo
      // keeps the remainder non-negative for times before the epoch.
      const std::int64_t local_now = now + utc_offset(now);
      const std::int64_t slot_local = local_now - ((local_now % period) + period) % period;
      // The offset is taken at an estimate of the slot's own UTC time, so a slot on the other side
      // of a summer-time change uses the offset in force at that slot.
      const std::int64_t slot = slot_local - utc_offset(slot_local - utc_offset(now));
      return slot <= now ? slot : slot - period;  // across a change of summer time
    }
    case Cadence::Daily:
    case Cadence::Weekly: {
      std::tm tm = local(now);
      tm.tm_hour = when.hour;
      tm.tm_min = when.minute;
      tm.tm_sec = 0;
      // This steps back to the wanted weekday: on a Thursday (4) wanting Monday (1), (4-1+7)%7
      // gives 3 days back; a Monday wanting Thursday goes back 4 days to the last Thursday.
      if (when.cadence == Cadence::Weekly) tm.tm_mday -= (tm.tm_wday - when.weekday + 7) % 7;
      std::int64_t slot = from_local(tm);
      // When today's or this week's time is still to come, the slot before it is the one that
      // applies.
      if (slot > now) {
        tm.tm_mday -= when.cadence == Cadence::Weekly ? 7 : 1;
        slot = from_local(tm);
      }
      return slot;
    }
  }
  return now;
}

std::int64_t next_slot(const ScheduleWhen& when, std::int64_t after) {
  const std::int64_t latest = latest_slot(when, after);
  // A slot is at least an hour after the one before (less only across a change of summer
  // time); look a little further each time until the newest slot moves on.
  std::int64_t probe = latest + kHour;
  // 800 hourly probes cover the longest cadences, a week (168h) and every 720h, before the
  // fallback below is used.
  for (int i = 0; i < 800; ++i, probe += kHour) {
    const std::int64_t found = latest_slot(when, probe);
    if (found > after) return found;
  }
  return latest + (when.cadence == Cadence::Weekly ? 7 * 24 * kHour : 24 * kHour);
}

store::StoreResult<std::vector<CheckStatus>> schedule_status(store::Store& store, const Schedule& schedule,
                                                             std::int64_t now) {
  store::StoreResult<std::vector<store::ScheduleClaim>> claims = store.last_schedule_claims();
  if (!claims.ok()) return {{}, claims.error};
  std::map<std::pair<Utf8, Utf8>, store::ScheduleClaim> last;
  // Claims are keyed by claim_key and shard; when a key repeats, the later claim in the list
  // replaces the earlier one.
  for (store::ScheduleClaim& claim : claims.value) last[{claim.check, claim.shard}] = std::move(claim);
  store::StoreResult<std::vector<CheckStatus>> out;
  for (const ScheduledCheck& check : schedule.checks) {
    CheckStatus status;
    status.check = check;
    auto found = last.find({check.claim_key(), check.shard});
    if (found != last.end()) status.last = found->second;
    const std::int64_t slot = latest_slot(check.when, now);
    // A check is due when it was never claimed, or when its last claim was for an older slot. A
    // due check's next_due is that current slot; otherwise it is the next slot after now.
    status.due_now = !status.last || status.last->slot < slot;
    status.next_due = status.due_now ? slot : next_slot(check.when, now);
    out.value.push_back(std::move(status));
  }
  return out;
}

std::vector<ScheduleError> save_schedule(const Utf8& path, std::string_view text,
                                         const CheckValidator& validate) {
  Schedule parsed = parse_schedule(text, validate);
  if (!parsed.errors.empty()) return parsed.errors;
  if (!replace_file(path, text)) return {{0, "cannot write " + path}};
  return {};
}

}  // namespace tessaly::monitor
