#pragma once
// Fields of the records the program writes for other programs: CSV (RFC 4180) and JSON.
#include <string>
#include <string_view>

namespace tessaly {

// One field of CSV: as it is, or between double quotes (each inner one doubled) when it holds a
// comma, a quote or a line break.
std::string csv_field(std::string_view utf8);
// A JSON string of UTF-8 text, quotes included.
std::string json_string(std::string_view utf8);

}  // namespace tessaly
