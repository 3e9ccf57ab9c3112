/*
 * Builds CSV fields, JSON strings and spreadsheet-ready CSV from UTF-8 text; spreadsheet_csv
 * quotes its titles through csv_field.
 */
#include "core/text/records.h"

namespace tessaly {

std::string csv_field(std::string_view utf8_text) {
  if (utf8_text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(utf8_text);
  std::string out = "\"";
  for (char c : utf8_text) {
    // Each quote is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string json_string(std::string_view utf8_text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out = "\"";
  for (char c : utf8_text) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string spreadsheet_csv(std::string_view utf8_csv, const std::vector<std::string>& utf8_titles) {
  // The first line, up to its LF, is the scripts' header and is dropped; with no LF there are no
  // rows either.
  const size_t end = utf8_csv.find('\n');
  const std::string_view rows = end == std::string_view::npos ? std::string_view() : utf8_csv.substr(end + 1);
  // The new header ends like the old one: CR LF only when the first line did.
  const bool crlf = end != std::string_view::npos && end > 0 && utf8_csv[end - 1] == '\r';
  std::string out(kUtf8ByteOrderMark);
  for (size_t i = 0; i < utf8_titles.size(); ++i) out += (i ? "," : "") + csv_field(utf8_titles[i]);
  out += crlf ? "\r\n" : "\n";
  out += rows;
  return out;
}

}  // namespace tessaly
