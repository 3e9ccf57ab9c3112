// The one date reader over the ways whois pages write a date: the ISO column of the command line,
// the monitoring's expiry column and its alert all read a date the same way.
#include <gtest/gtest.h>

#include "core/text/dates.h"
#include "support/test_support.h"

namespace tessaly {
namespace {

TEST(Dates, EveryWayAWhoisPageWritesADate) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {gbk("2030年05月06日"), "2030-05-06"},
      {gbk("2030年5月6日 10时20分"), "2030-05-06"},
      {"2030-05-06", "2030-05-06"},
      {"2030-05-06 10:20:30", "2030-05-06"},
      {"2030-05-06T10:20:30Z", "2030-05-06"},
      {"2030/5/6", "2030-05-06"},
      {"2030.05.06 12:30:00", "2030-05-06"},
      {gbk("过期时间：2030年05月06日"), "2030-05-06"},
      {"2026 - 12 - 23", "2026-12-23"},   // spaced separators (read one way only, before)
      {"ID12 2024-10-04", "2024-10-04"},  // digits before the date (read the other way only)
      {gbk("2026 年 12 月 23 日"), "2026-12-23"},
      {"2024-02-29", "2024-02-29"},  // a leap day
      {"1970-01-01", "1970-01-01"},
      // No date: left empty rather than guessed.
      {"", ""},
      {gbk("查询失败"), ""},
      {gbk("永久"), ""},
      {"2023-02-29", ""},
      {"2030-13-01", ""},
      {"2030-04-31", ""},
      {"12030-05-06", ""},  // not a four-digit year
      {"2030-05-060", ""},
      {"2030-123-06", ""},
      {"24-10-04", ""},
      {"05-06-2030", ""},  // day first: not knowable from the digits
      {"2024 and then 10 much later 4", ""},
  };
  for (const auto& [text, iso] : cases) {
    EXPECT_EQ(iso_date(text), iso) << text;
    // The alert's day is the same date, or none.
    const std::optional<std::int64_t> day = date_start_utc(text);
    EXPECT_EQ(day.has_value(), !iso.empty()) << text;
  }
  EXPECT_EQ(date_start_utc("2024-10-04"), 20'000 * 86'400);
  EXPECT_EQ(date_start_utc("1970-01-01"), 0);
}

}  // namespace
}  // namespace tessaly
