/*
 * Helpers that cut, clean, decode and escape GBK web text, plus time and date formatting. Marker
 * searches use find_text, which works in 1-based positions and returns kNotFound on a miss;
 * positions become 0-based offsets only when a substring is taken. Page decoding first finds the
 * declared charset, from the response head's Content-Type lines and then from meta tags in the
 * first 8 KiB of the body, and then converts to GBK. strip_html hands its work to PatternMatcher.
 * Entity decoding and js_escape go through Unicode code points for each character.
 */
#include "core/patterns/web_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/patterns/pattern_matcher.h"
#include "core/text/charset.h"
#include "core/text/gbk_unicode.h"
#include "core/text/text.h"

namespace tessaly {

// Example: text "x=[ab]", left "[", right "]": at = 3, from = 4, end = 6, and substr(3, 2) gives
// "ab". from is 1-based, so it is shifted by one for substr.
std::string text_between(std::string_view text, std::string_view left, std::string_view right, int start,
                         bool case_insensitive) {
  // Without this, an empty marker would be "found" at the start position.
  if (left.empty() || right.empty()) return {};
  int at = find_text(text, left, start, case_insensitive);
  if (at == kNotFound) return {};
  int from = at + static_cast<int>(left.size());
  int end = find_text(text, right, from, case_insensitive);
  if (end == kNotFound) return {};
  return std::string(text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(end - from)));
}

// Worked example for "'a','b'" with both markers "'": values at positions 2, 4 and 6 give a, comma
// and b. The fourth search for a right marker, from position 8, finds none and ends the loop.
int extract_all_between(std::string_view text, std::string_view left, std::string_view right,
                        std::vector<std::string>& out, bool case_sensitive, int max_length,
                        std::string_view prefix, std::string_view suffix, bool include_left,
                        bool include_right, int start) {
  out.clear();
  if (left.empty() || right.empty()) return 0;
  const bool fold = !case_sensitive;
  // Positions below 1 are raised to 1, the first character.
  int from = start < 1 ? 1 : start;
  while (true) {
    int at = find_text(text, left, from, fold);
    if (at == kNotFound) break;
    int value_start = at + static_cast<int>(left.size());
    int end = find_text(text, right, value_start, fold);
    if (end == kNotFound) break;
    Text value =
        trim_both(text.substr(static_cast<size_t>(value_start - 1), static_cast<size_t>(end - value_start)));
    // An empty value ends the whole extraction rather than being skipped, so later pairs are never
    // reached.
    if (value.empty()) break;
    // The limit is checked on the trimmed value, so surrounding spaces do not count towards
    // max_length.
    if (max_length > 0 && static_cast<int>(value.size()) > max_length) break;
    std::string item;
    item.reserve(left.size() + prefix.size() + value.size() + suffix.size() + right.size());
    if (include_left) item += left;
    item += prefix;
    item += value;
    item += suffix;
    if (include_right) item += right;
    out.push_back(std::move(item));
    // The next left marker may be the right marker just found (quoted lists).
    from = end;
  }
  return static_cast<int>(out.size());
}

// Alternatives are tried left to right at each position, so a script or style block is removed as
// a whole before "<[^>]+>" could take only its opening tag. The script text between the tags goes
// with it.
std::string strip_html(std::string_view text) {
  PatternMatcher m;
  // search returns false only for a pattern that does not compile; the text then comes back
  // unchanged. A search stopped by a budget returns true and keeps its earlier matches, so only
  // those are stripped.
  if (!m.search("<script[\\s\\S]*?</script>|<style[\\s\\S]*?</style>|<[^>]+>|&.{1,8};", text))
    return std::string(text);
  return m.replace_all("");
}

namespace {

// Lower-case letters only, because every caller passes text already run through ascii_lower.
bool is_charset_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

// The charset named after "charset" in lower-cased text (spaces, "=" and quotes skipped).
std::string charset_after(std::string_view lower, size_t at) {
  // After "charset" an "=" must follow, with only spaces or tabs between. So "charset: utf-8"
  // gives "" and the caller goes on to the next candidate.
  at += 7;  // "charset"
  while (at < lower.size() && (lower[at] == ' ' || lower[at] == '\t')) ++at;
  if (at >= lower.size() || lower[at] != '=') return {};
  ++at;
  while (at < lower.size() &&
         (lower[at] == ' ' || lower[at] == '\t' || lower[at] == '"' || lower[at] == '\''))
    ++at;
  // The name stops at the first byte that is not a name character, so a closing quote, ";" or a
  // trailing CR is left out.
  size_t end = at;
  while (end < lower.size() && is_charset_char(lower[end])) ++end;
  return std::string(lower.substr(at, end - at));
}

// Only the bytes A-Z change; every other byte is copied as it is.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// How far into a page a meta tag naming the charset is looked for.
constexpr size_t kMetaScanBytes = 8192;

}  // namespace

// A head's Content-Type wins over any meta tag. Example: "Content-Type: text/html; charset=GBK\r"
// gives "gbk".
std::string declared_charset(std::string_view body, std::string_view head) {
  std::string lower_head = ascii_lower(head);
  for (size_t pos = 0; pos < lower_head.size();) {
    size_t end = lower_head.find('\n', pos);
    if (end == std::string::npos) end = lower_head.size();
    std::string_view line = std::string_view(lower_head).substr(pos, end - pos);
    pos = end + 1;
    // Only lines that begin with "content-type:" count; the prefix check runs after lower-casing,
    // so the header name's case does not matter.
    if (line.rfind("content-type:", 0) != 0) continue;
    size_t at = line.find("charset");
    if (at == std::string_view::npos) continue;
    std::string name = charset_after(line, at);
    if (!name.empty()) return name;
  }
  std::string lower = ascii_lower(body.substr(0, kMetaScanBytes));
  // Example: <meta charset="utf-8"> gives "utf-8". A meta tag that has "charset" but no usable
  // name is skipped, and the search goes on to the next "<meta".
  for (size_t pos = lower.find("<meta"); pos != std::string::npos; pos = lower.find("<meta", pos + 5)) {
    size_t close = lower.find('>', pos);
    // The tag ends at its ">" or, when none follows, at the end of the scanned bytes.
    std::string_view tag =
        std::string_view(lower).substr(pos, close == std::string::npos ? std::string::npos : close - pos);
    size_t at = tag.find("charset");
    if (at == std::string_view::npos) continue;
    std::string name = charset_after(tag, at);
    if (!name.empty()) return name;
  }
  return {};
}

namespace {

// The page in GBK, zero bytes included.
std::string page_in_gbk(std::string_view body, std::string_view head) {
  const std::string charset = declared_charset(body, head);
  // These names are all treated as GBK, so the body is returned as it is.
  if (charset == "gbk" || charset == "gb2312" || charset == "x-gbk" || charset == "cp936" ||
      charset == "windows-936")
    return std::string(body);
  if (charset == "utf-8" || charset == "utf8") return convert_charset(body, "UTF-8", "GBK");
  if (!charset.empty()) {
    // A charset the converter does not know gives nothing: the page is then guessed at.
    std::string converted = convert_charset(body, charset, "GBK");
    if (!converted.empty() || body.empty()) return converted;
  }
  // Reached when no charset is declared, or when a declared one converts to nothing from a
  // non-empty body.
  return is_utf8(body) ? convert_charset(body, "UTF-8", "GBK") : std::string(body);
}

}  // namespace

std::string web_page_text(std::string_view body, std::string_view head) {
  return to_text_bytes(page_in_gbk(body, head));
}

std::string web_page_text_whole(std::string_view body, std::string_view head) {
  std::string text = page_in_gbk(body, head);
  // Turning zero bytes into spaces keeps the text after a stray zero byte.
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

std::string clean_remote_text(std::string_view text) {
  std::string out(text);
  // The cast matters: with a signed char, GBK bytes of 0x80 and above would be negative and would
  // also pass the "< 0x20" test.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
  return out;
}

std::string decode_html_entities(std::string_view text) {
  // Names map to code points. "nbsp" and "ensp" become a plain space, and "emsp" becomes the
  // ideographic space U+3000.
  static const struct {
    const char* name;
    char32_t code;
  } kNamed[] = {{"amp", U'&'},     {"lt", U'<'},      {"gt", U'>'},       {"quot", U'"'},    {"apos", U'\''},
                {"nbsp", U' '},    {"copy", 0xA9},    {"reg", 0xAE},      {"trade", 0x2122}, {"middot", 0xB7},
                {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}, {"laquo", 0xAB},   {"raquo", 0xBB},
                {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"lsquo", 0x2018},  {"rsquo", 0x2019}, {"times", 0xD7},
                {"divide", 0xF7},  {"deg", 0xB0},     {"yen", 0xA5},      {"bull", 0x2022},  {"ensp", U' '},
                {"emsp", 0x3000}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(i, amp - i));
    i = amp + 1;
    size_t semi = text.find(';', amp);
    // A ";" more than 12 bytes away, or none at all, means this is not a reference. The "&" is
    // kept, and scanning resumes just after it.
    if (semi == std::string_view::npos || semi - amp > 12) {
      out += '&';
      continue;
    }
    // Example: "&#x4e2d;" gives ref "#x4e2d", hex digits "4e2d", and value 0x4E2D.
    std::string_view ref = text.substr(amp + 1, semi - amp - 1);
    char32_t code = 0;
    bool known = false;
    if (ref.size() >= 2 && ref[0] == '#') {
      bool hex = ref[1] == 'x' || ref[1] == 'X';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      known = !digits.empty();
      unsigned long value = 0;
      for (char c : digits) {
        int d = (c >= '0' && c <= '9')          ? c - '0'
                : hex && (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : hex && (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                : -1;
        if (d < 0) known = false;
        if (!known) break;
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        // Clamping keeps the value from overflowing on long digit runs; any value past U+10FFFF
        // ends as "?" below.
        if (value > 0x10FFFF) value = 0x110000;
      }
      // References to nothing printable stand for the replacement character.
      code = (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
                 ? U'?'
                 : static_cast<char32_t>(value);
    } else {
      for (const auto& e : kNamed) {
        if (ref == e.name) {
          code = e.code;
          known = true;
          break;
        }
      }
    }
    // An unknown name or a bad digit keeps the "&". The rest of the reference is then copied as
    // ordinary text on the next pass.
    if (!known) {
      out += '&';
      continue;
    }
    std::string utf8_char;
    detail::append_utf8(utf8_char, code);
    // The character goes to UTF-8 first and then to GBK, so each reference becomes GBK bytes.
    out += convert_charset(utf8_char, "UTF-8", "GBK");
    i = semi + 1;
  }
  // Copies the text after the last "&". i can be one past a final "&" only at the end, so the min
  // keeps the offset in range.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

std::string js_escape(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size();) {
    int size = 1;
    // decode_gbk reads one character at i and sets size to its byte count, 1 or 2. The apostrophe
    // is replaced before decoding, so it comes out as "%u2019".
    char32_t c = text[i] == '\'' ? U'\u2019' : detail::decode_gbk(text, i, size);
    i += static_cast<size_t>(size);
    bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        (c < 0x80 && std::string_view("@*_+-./").find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else if (c < 0x100) {
      out += '%';
      out += hex[(c >> 4) & 0xF];
      out += hex[c & 0xF];
    } else {
      out += "%u";
      for (int shift = 12; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
    }
  }
  return out;
}

std::string unix_time_text(bool seconds_only) {
  // Milliseconds since the Unix epoch (UTC): the same figure in every time zone.
  auto now = std::chrono::system_clock::now();
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  char buf[32];
  // The milliseconds part is zero-padded. Example: 1700000000123 ms prints as "1700000000"
  // followed by "123".
  std::snprintf(buf, sizeof buf, "%lld%03lld", ms / 1000, ms % 1000);
  std::string s(buf);
  // The first 10 characters are the whole-seconds part.
  return seconds_only ? s.substr(0, 10) : s;
}

std::string date_text(const DateParts& date) {
  char buf[48];
  // The fields are printed as given, with no check of their ranges.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buf;
}

DateParts local_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills tm with the machine's local time zone; tm_year counts from 1900 and tm_mon
  // from 0, hence the adjustments.
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Example: 2024-03-07 09:05:00 gives "2024年3月7日9时5分". 00:30:00 gives the date, "0时30分": the hour
// is kept whenever minutes or seconds follow.
std::string date_time_text(const DateParts& date) {
  std::string s = std::to_string(date.year) + gbk("年") + std::to_string(date.month) + gbk("月") +
                  std::to_string(date.day) + gbk("日");
  if (date.hour == 0 && date.minute == 0 && date.second == 0) return s;
  s += std::to_string(date.hour) + gbk("时");
  if (date.minute == 0 && date.second == 0) return s;
  s += std::to_string(date.minute) + gbk("分");
  if (date.second == 0) return s;
  return s + std::to_string(date.second) + gbk("秒");
}

}  // namespace tessaly
