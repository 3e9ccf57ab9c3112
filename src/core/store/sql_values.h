#pragma once
// The store's values as the database holds them (UTF-8 text, "" as NULL, numbers as decimal
// text) and back; shared by the results' and the alerts' halves of the store.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "core/store/sql_connection.h"
#include "core/text/charset.h"

namespace tessaly::store::detail {

// GBK text -> the database's UTF-8; "" is kept as NULL. Zero bytes cannot be stored in a
// PostgreSQL text and are left out.
inline SqlValue db_text(const Text& gbk_text) {
  if (gbk_text.empty()) return std::nullopt;
  std::string text = utf8(gbk_text);
  std::erase(text, '\0');
  return text;
}
// English text that may carry bytes of a page or a file name: kept when it is UTF-8, otherwise
// read as GBK.
inline SqlValue db_message(const std::string& message) {
  if (message.empty()) return std::nullopt;
  std::string text = is_utf8(message) ? message : utf8(message);
  std::erase(text, '\0');
  return text;
}
inline SqlValue db_number(const std::optional<std::int64_t>& n) {
  return n ? SqlValue(std::to_string(*n)) : std::nullopt;
}
inline SqlValue db_flag(const std::optional<bool>& b) { return b ? SqlValue(*b ? "1" : "0") : std::nullopt; }

inline Text text_of(const SqlValue& v) { return v ? gbk(*v) : Text(); }
inline std::int64_t number_of(const SqlValue& v) {
  std::int64_t n = 0;
  if (v) std::from_chars(v->data(), v->data() + v->size(), n);
  return n;
}
inline std::optional<std::int64_t> optional_number(const SqlValue& v) {
  return v ? std::optional<std::int64_t>(number_of(v)) : std::nullopt;
}
inline std::optional<bool> optional_flag(const SqlValue& v) {
  return v ? std::optional<bool>(number_of(v) != 0) : std::nullopt;
}

}  // namespace tessaly::store::detail
