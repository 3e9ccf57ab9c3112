#pragma once
// The one reader of calendar dates written by web pages: whois records ("2030年05月06日",
// "2030-05-06 10:20:30", "2030/5/6", "2026 - 12 - 23"), read the same way by the whois tools, the
// command line's ISO columns, the monitoring's overview and its expiry alert.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/text.h"

namespace tessaly {

struct CalendarDate {
  int year = 0, month = 0, day = 0;
};

// The first date in the text: a four-digit year that does not continue a longer number, a month
// and a day of one or two digits, in that order, each apart by "-", "/", "." or "年"/"月" (spaces
// around a separator allowed); anything may follow (a time, a zone, "日"). Nullopt when the text
// holds no such date or it is not a real day (2030-02-30). Day-first forms are not guessed.
std::optional<CalendarDate> find_date(std::string_view text);

// The first date as "YYYY-MM-DD"; empty when there is none.
Text iso_date(std::string_view text);

// The first date as midnight UTC of that day, in seconds since 1970; nullopt when there is none.
std::optional<std::int64_t> date_start_utc(std::string_view text);

}  // namespace tessaly
