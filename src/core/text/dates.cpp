/*
 * Finds the first year-month-day date in a text and gives it as a CalendarDate, an ISO string or a
 * UTC midnight timestamp. find_date tries each position where a digit run starts and reads a year,
 * then month and day through the separators. It keeps the date only when std::chrono confirms it
 * is a real calendar day. iso_date and date_start_utc both work from find_date's result.
 */
#include "core/text/dates.h"

#include <chrono>
#include <cstdio>

#include "core/text/charset.h"

namespace tessaly {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to `most` digits at pos; -1 when there is none.
int read_number(std::string_view text, size_t& pos, size_t most) {
  size_t n = 0;
  int value = 0;
  while (pos < text.size() && n < most && is_digit(text[pos])) value = value * 10 + (text[pos++] - '0'), ++n;
  return n == 0 ? -1 : value;
}

void skip_spaces(std::string_view text, size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

// Skips one separator at pos: "-", "/", "." or the GBK mark given, with spaces around it.
bool skip_separator(std::string_view text, size_t& pos, std::string_view mark) {
  // Works on a copy so pos stays where it was when no separator is found.
  size_t at = pos;
  skip_spaces(text, at);
  if (at < text.size() && (text[at] == '-' || text[at] == '/' || text[at] == '.'))
    ++at;
  else if (text.substr(at, mark.size()) == mark)
    at += mark.size();
  else
    return false;
  skip_spaces(text, at);
  pos = at;
  return true;
}

bool real_day(int year, int month, int day) {
  using namespace std::chrono;
  // ok() rejects month 13 and 2030-02-30 but accepts 2028-02-29.
  return year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

}  // namespace

std::optional<CalendarDate> find_date(std::string_view text) {
  static const Text year_mark = gbk("年"), month_mark = gbk("月");
  for (size_t start = 0; start + 4 <= text.size(); ++start) {
    // Starts only at the first digit of a run, so "12030-05-06" never yields the year 2030 from
    // its tail.
    if (!is_digit(text[start]) || (start > 0 && is_digit(text[start - 1]))) continue;
    size_t pos = start;
    const int year = read_number(text, pos, 4);
    // The year must be exactly four digits with no fifth one after it.
    if (pos - start != 4 || (pos < text.size() && is_digit(text[pos]))) continue;
    if (!skip_separator(text, pos, year_mark)) continue;
    const int month = read_number(text, pos, 2);
    if (month < 0 || (pos < text.size() && is_digit(text[pos])) || !skip_separator(text, pos, month_mark))
      continue;
    const int day = read_number(text, pos, 2);
    if (day < 0 || (pos < text.size() && is_digit(text[pos])) || !real_day(year, month, day)) continue;
    return CalendarDate{year, month, day};
  }
  return std::nullopt;
}

Text iso_date(std::string_view text) {
  const std::optional<CalendarDate> date = find_date(text);
  if (!date) return {};
  char iso[24];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", date->year, date->month, date->day);
  return iso;
}

std::optional<std::int64_t> date_start_utc(std::string_view text) {
  const std::optional<CalendarDate> date = find_date(text);
  if (!date) return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{year{date->year}, month{static_cast<unsigned>(date->month)},
                           day{static_cast<unsigned>(date->day)}};
  // sys_days counts days since 1970-01-01, so 1970-01-02 gives 1 day times 86400, which is 86400
  // seconds.
  return static_cast<std::int64_t>(sys_days(ymd).time_since_epoch().count()) * 86'400;
}

}  // namespace tessaly
