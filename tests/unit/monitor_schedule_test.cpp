// Schedules: the lines of schedule.conf (good ones as they are read, bad ones refused with their
// line number), the time slots of each kind of WHEN in local time (also across a change of
// summer time), and what a schedule view shows of a check's last and next run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/text/charset.h"
#include "core/text/files.h"
#include "monitor/schedule.h"
#include "support/fresh_services.h"

namespace tessaly::monitor {
namespace {

// Local time for the duration of a test (a POSIX TZ string: no time zone files needed).
class LocalZone {
 public:
  // Keeps any TZ in force so the destructor can restore it. setenv followed by tzset makes mktime
  // use the new zone at once.
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    // A TZ that was not set before is removed again, not set to an empty string.
    if (old_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", old_.c_str(), 1);
    ::tzset();
  }

 private:
  std::string old_;
};

// A local time in the zone in force.
std::int64_t at(int year, int month, int day, int hour, int minute) {
  // Zero-initialised, so fields not set here, such as seconds, are 0.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  // -1 lets mktime decide whether summer time is in force at that local time, so the same helper
  // works on either side of a change.
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

TEST(Schedule, GoodLinesAreReadWithTheirWhenCommandAndWords) {
  // Each case gives the raw line, the parsed cadence, the normalised WHEN text, the command, the
  // words after it, and the shard taken from those words ("" when there is none).
  struct Case {
    const char* line;
    Cadence cadence;
    const char* when_text;
    const char* command;
    std::vector<Utf8> words;
    const char* shard;
  };
  const std::vector<Case> cases = {
      {"daily 06:00 inclusion domains.txt", Cadence::Daily, "daily 06:00", "inclusion", {"domains.txt"}, ""},
      {"  Daily\t7:05   access  a.txt b.txt  ",
       Cadence::Daily,
       "daily 07:05",
       "access",
       {"a.txt", "b.txt"},
       ""},
      {"weekly SUN 23:59 whois --delay 0 d.txt",
       Cadence::Weekly,
       "weekly sun 23:59",
       "whois",
       {"--delay", "0", "d.txt"},
       ""},
      {"hourly banned --shard 2/3 words.txt",
       Cadence::Hourly,
       "hourly",
       "banned",
       {"--shard", "2/3", "words.txt"},
       "2/3"},
      {"every 6h ip --shard=1/2 \"my list.txt\"",
       Cadence::EveryHours,
       "every 6h",
       "ip",
       {"--shard=1/2", "my list.txt"},
       "1/2"},
      {"every 720h rank 站点.txt", Cadence::EveryHours, "every 720h", "rank", {"站点.txt"}, ""},
  };
  // Cases cover a plain line; mixed case with tabs and extra spaces (7:05 comes back as 07:05 and
  // Daily as daily); an upper-case day; a shard given as two words and as one word with '='; a
  // quoted name containing a space, which is unquoted in words; and a non-ASCII file name.
  for (const Case& c : cases) {
    Schedule s = parse_schedule(c.line);
    ASSERT_TRUE(s.errors.empty()) << c.line << ": " << error_text(s.errors.at(0));
    ASSERT_EQ(s.checks.size(), 1u) << c.line;
    const ScheduledCheck& check = s.checks[0];
    EXPECT_EQ(check.line, 1);
    EXPECT_EQ(check.when.cadence, c.cadence) << c.line;
    EXPECT_EQ(check.when_text, c.when_text);
    EXPECT_EQ(check.command, c.command);
    EXPECT_EQ(check.words, c.words);
    EXPECT_EQ(check.shard, c.shard);
  }
  // The normalised line is what runs record; the claim key leaves the shard out.
  const ScheduledCheck check = parse_schedule("every 6h  ip --shard=1/2 \"my list.txt\"").checks.at(0);
  EXPECT_EQ(check.text(), "every 6h ip --shard=1/2 \"my list.txt\"");
  // The shard option is left out of the claim key, so every shard of one check shares a key and
  // the shard is stored beside the claim.
  EXPECT_EQ(check.claim_key(), "every 6h ip \"my list.txt\"");
  EXPECT_EQ(parse_schedule("hourly ip --shard 1/2 a.txt").checks.at(0).claim_key(), "hourly ip a.txt");
  // A GBK file reads as the same line.
  EXPECT_EQ(parse_schedule(gbk("every 720h rank 站点.txt")).checks.at(0).words.at(0), "站点.txt");
}

TEST(Schedule, CommentsBlankLinesAndEveryLineEndCountLinesAlike) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const std::string text = std::string("# morning checks") + end + end + "daily 06:00 inclusion a.txt" +
                             end + "   # indented comment" + end + "hourly access b.txt";
    Schedule s = parse_schedule(text);
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.checks.size(), 2u);
    EXPECT_EQ(s.checks[0].line, 3);
    EXPECT_EQ(s.checks[1].line, 5);
  }
  EXPECT_TRUE(parse_schedule("").checks.empty());
  // A UTF-8 byte order mark before a comment is not an error.
  EXPECT_TRUE(parse_schedule("\xEF\xBB\xBF# only a comment\n").errors.empty());
}

TEST(Schedule, BadLinesAreRefusedWithTheirLineNumbers) {
  struct Case {
    const char* line;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"daily inclusion a.txt", "\"daily\" needs a time HH:MM"},
      {"daily 24:00 inclusion a.txt", "not \"24:00\""},
      {"daily 6:60 inclusion a.txt", "not \"6:60\""},
      {"daily 06:00", "names no command"},
      {"weekly 06:00 inclusion a.txt", "\"weekly\" needs a day"},
      {"weekly monday 06:00 inclusion a.txt", "not \"monday\""},
      {"weekly mon inclusion a.txt", "not \"inclusion\""},
      {"every 0h inclusion a.txt", "from 1h to 720h"},
      {"every 6 inclusion a.txt", "not \"6\""},
      {"every 721h inclusion a.txt", "not \"721h\""},
      {"monthly 1 inclusion a.txt", "not \"monthly\""},
      {"hourly dedupe a.txt", "\"dedupe\" is no command a schedule runs"},
      {"hourly inclusion \"a.txt", "double quote is not closed"},
  };
  for (const Case& c : cases) {
    Schedule s = parse_schedule(std::string("# first\nhourly ip ok.txt\n") + c.line + "\n");
    ASSERT_EQ(s.errors.size(), 1u) << c.line;
    EXPECT_EQ(s.errors[0].line, 3) << c.line;
    EXPECT_NE(s.errors[0].message.find(c.says), std::string::npos) << c.line << ": " << s.errors[0].message;
    // error_text puts the line number in front of the message.
    EXPECT_TRUE(error_text(s.errors[0]).starts_with("line 3: "));
  }
  // The validator sees every check that is otherwise good; what it says refuses the line.
  Schedule validated =
      parse_schedule("hourly ip a.txt\nhourly ip --bad b.txt\n", [](const ScheduledCheck& c) {
        return c.words.at(0) == "--bad" ? Utf8("unknown option --bad") : Utf8();
      });
  ASSERT_EQ(validated.errors.size(), 1u);
  EXPECT_EQ(error_text(validated.errors[0]), "line 2: unknown option --bad");
  EXPECT_EQ(validated.checks.size(), 1u);
}

TEST(Schedule, SlotsAreTheLocalTimesTheLineNames) {
  LocalZone zone("CST-8");  // UTC+8 all year
  auto when = [](const char* line) {
    // Parses a WHEN with a fixed command and file after it, and keeps only the parsed WHEN.
    return parse_schedule(std::string(line) + " ip a.txt").checks.at(0).when;
  };
  struct Case {
    const char* when;
    std::int64_t now, latest, next;
  };
  // 2026-12-16 is a Wednesday.
  const std::vector<Case> cases = {
      {"daily 06:00", at(2026, 12, 16, 10, 0), at(2026, 12, 16, 6, 0), at(2026, 12, 17, 6, 0)},
      {"daily 06:00", at(2026, 12, 16, 5, 59), at(2026, 12, 15, 6, 0), at(2026, 12, 16, 6, 0)},
      {"daily 06:00", at(2026, 12, 16, 6, 0), at(2026, 12, 16, 6, 0), at(2026, 12, 17, 6, 0)},
      {"weekly mon 07:30", at(2026, 12, 16, 10, 0), at(2026, 12, 14, 7, 30), at(2026, 12, 21, 7, 30)},
      {"weekly wed 11:00", at(2026, 12, 16, 10, 0), at(2026, 12, 9, 11, 0), at(2026, 12, 16, 11, 0)},
      {"weekly sun 00:00", at(2027, 1, 1, 0, 0), at(2026, 12, 27, 0, 0), at(2027, 1, 3, 0, 0)},
      {"hourly", at(2026, 12, 16, 10, 59), at(2026, 12, 16, 10, 0), at(2026, 12, 16, 11, 0)},
      {"every 6h", at(2026, 12, 16, 13, 0), at(2026, 12, 16, 12, 0), at(2026, 12, 16, 18, 0)},
      {"every 6h", at(2026, 12, 16, 23, 0), at(2026, 12, 16, 18, 0), at(2026, 12, 17, 0, 0)},
  };
  // latest is the most recent slot at or before now, and next is the first one after it. At
  // exactly 06:00 the 06:00 slot is the latest and the next is the following day's. A weekly slot
  // later on the same weekday gives last week's slot as latest. every 6h slots fall on multiples
  // of six hours from local midnight, so 23:00 gives 18:00 and the next midnight. The sun case
  // crosses the turn of a year.
  for (const Case& c : cases) {
    EXPECT_EQ(latest_slot(when(c.when), c.now), c.latest) << c.when << " at " << c.now;
    EXPECT_EQ(next_slot(when(c.when), c.now), c.next) << c.when << " at " << c.now;
  }
}

TEST(Schedule, ADailySlotKeepsItsClockHourAcrossSummerTime) {
  LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");  // summer time from the last Sunday of March
  const ScheduleWhen daily = parse_schedule("daily 06:00 ip a.txt").checks.at(0).when;
  // 2027-03-28: clocks go from 02:00 to 03:00; the day has 23 hours.
  const std::int64_t before = at(2027, 3, 27, 6, 0), after = at(2027, 3, 28, 6, 0);
  // The two 06:00 slots on either side of the change are 23 hours apart, not 24.
  EXPECT_EQ(after - before, 23 * 3600);
  // The next slot is found by local clock time. Adding 86400 seconds instead would land on 07:00.
  EXPECT_EQ(next_slot(daily, before), after);
  // A minute after that slot, the latest slot is still the same 06:00.
  EXPECT_EQ(latest_slot(daily, after + 60), after);
}

TEST(Schedule, StatusShowsTheLastClaimAndWhatIsDue) {
  LocalZone zone("CST-8");
  test::FreshServices<> services;
  // A real store file in the fresh services' folder, from which schedule_status reads the claims.
  auto opened = store::open_store(services.folder().file("results.db"));
  ASSERT_TRUE(opened.ok()) << opened.error;
  store::Store& s = *opened.value;
  const Schedule schedule = parse_schedule("daily 06:00 ip a.txt\nhourly ip --shard 1/2 b.txt\n");
  const std::int64_t now = at(2026, 12, 16, 10, 30);

  auto fresh = schedule_status(s, schedule, now);
  ASSERT_TRUE(fresh.ok()) << fresh.error;
  ASSERT_EQ(fresh.value.size(), 2u);
  for (const CheckStatus& c : fresh.value) {
    // With no claims at all, every check is due and has no last claim.
    EXPECT_TRUE(c.due_now);
    EXPECT_FALSE(c.last);
  }
  // For a check that is already due, next_due is the slot it is due for, today's 06:00, not
  // tomorrow's.
  EXPECT_EQ(fresh.value[0].next_due, at(2026, 12, 16, 6, 0));

  // The daily check ran for today's slot; the hourly one ran an hour ago only.
  const ScheduledCheck& daily = schedule.checks[0];
  const ScheduledCheck& hourly = schedule.checks[1];
  // A claim carries the check's claim_key and its shard separately. The value is true when the
  // claim was taken.
  ASSERT_TRUE(s.claim_schedule_slot({.check = daily.claim_key(),
                                     .shard = "",
                                     .slot = at(2026, 12, 16, 6, 0),
                                     .machine = "m",
                                     .claimed = at(2026, 12, 16, 6, 1)})
                  .value);
  // The hourly check's 1/2 shard claimed only the 09:00 slot.
  ASSERT_TRUE(s.claim_schedule_slot({.check = hourly.claim_key(),
                                     .shard = "1/2",
                                     .slot = at(2026, 12, 16, 9, 0),
                                     .machine = "m",
                                     .claimed = at(2026, 12, 16, 9, 2)})
                  .value);
  auto status = schedule_status(s, schedule, now).value;
  // Today's slot is claimed, so the daily check waits for tomorrow's.
  EXPECT_FALSE(status[0].due_now);
  EXPECT_EQ(status[0].next_due, at(2026, 12, 17, 6, 0));
  ASSERT_TRUE(status[0].last);
  EXPECT_EQ(status[0].last->claimed, at(2026, 12, 16, 6, 1));
  // At 10:30 the 10:00 slot is unclaimed, so the hourly check is due, with that slot as next_due.
  EXPECT_TRUE(status[1].due_now);
  EXPECT_EQ(status[1].next_due, at(2026, 12, 16, 10, 0));
}

TEST(Schedule, AnEditedScheduleIsSavedOnlyWhenEveryLineIsGood) {
  test::FreshServices<> services;
  const Utf8 path = services.folder().file("schedule.conf");
  // An empty error list means the text was saved as given, CRLF line ends included, as the
  // byte-for-byte read back shows.
  ASSERT_TRUE(save_schedule(path, "daily 06:00 ip a.txt\r\n").empty());
  EXPECT_EQ(read_file(path), "daily 06:00 ip a.txt\r\n");
  const std::vector<ScheduleError> refused = save_schedule(path, "daily 06:00 ip a.txt\r\nsoon ip b.txt\r\n");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].line, 2);
  EXPECT_EQ(read_file(path), "daily 06:00 ip a.txt\r\n");
}

}  // namespace
}  // namespace tessaly::monitor
