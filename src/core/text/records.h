#pragma once
// Fields of the records the program writes for other programs: CSV (RFC 4180) and JSON.
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// One field of CSV: as it is, or between double quotes (each inner one doubled) when it holds a
// comma, a quote or a line break.
std::string csv_field(std::string_view utf8);
// A JSON string of UTF-8 text, quotes included.
std::string json_string(std::string_view utf8);

// The UTF-8 byte-order mark: spreadsheet programs read a CSV file as UTF-8 only behind one (and
// show mojibake for Chinese text without it).
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// CSV made for a spreadsheet program from CSV made for scripts: the byte-order mark, then the
// titles (Chinese column names, one per column) as its header line instead of the field names,
// then its rows as they are.
std::string spreadsheet_csv(std::string_view utf8_csv, const std::vector<std::string>& utf8_titles);

}  // namespace tessaly
