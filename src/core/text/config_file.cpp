/*
 * Reads and writes small INI-style configuration files of "[section]" headers, "key = value" lines
 * and "#" or ";" comment lines. parse_config walks the bytes line by line, adds entries to the
 * current section, and checks each section against ConfigKeys once it is complete. Any error
 * clears every section and leaves a single "file:line: message" text. read_config_file tests the
 * path before parsing, and format_config writes sections back as text that parse_config reads
 * again.
 */
#include "core/text/config_file.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/text/files.h"

namespace tessaly {
namespace {

// Strips only spaces and tabs: "  a b\t" gives "a b", and an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Utf8 at_line(std::string_view file_name, int line, std::string_view what) {
  return Utf8(file_name) + ":" + std::to_string(line) + ": " + Utf8(what);
}

// The section with an empty name holds the keys that stand before any header.
Utf8 section_label(const ConfigSection& section) {
  return section.name.empty() ? Utf8("the lines before the first section") : "[" + section.name + "]";
}

// Kinds come out in the map's sorted order; the "" kind is skipped because it is the entry for
// sections checked without a kind.
Utf8 listed(const std::map<Utf8, std::vector<Utf8>>& by_kind) {
  Utf8 out;
  for (const auto& [kind, keys] : by_kind)
    if (!kind.empty()) out += (out.empty() ? "" : ", ") + kind;
  return out;
}

// The error of a finished section: a missing or unknown kind, or a key its kind does not take.
Utf8 check_section(const ConfigSection& section, std::string_view file_name, const ConfigKeys& keys) {
  Utf8 kind;
  // Without a kind key, or for the unnamed section, kind stays "" and the allowed keys come from
  // the by_kind entry for "".
  if (!keys.kind_key.empty() && !section.name.empty()) {
    const ConfigEntry* kind_entry = section.find(keys.kind_key);
    if (!kind_entry)
      return at_line(
          file_name, section.line,
          section_label(section) + " has no " + keys.kind_key + " (one of " + listed(keys.by_kind) + ")");
    kind = kind_entry->value;
    if (!keys.by_kind.count(kind))
      return at_line(file_name, kind_entry->line,
                     "unknown " + keys.kind_key + " '" + kind + "' in " + section_label(section) +
                         " (one of " + listed(keys.by_kind) + ")");
  }
  auto declared = keys.by_kind.find(kind);
  for (const ConfigEntry& entry : section.entries) {
    if (entry.key == keys.kind_key && !keys.kind_key.empty()) continue;
    // When by_kind has no entry for this kind, every key but the kind key is refused; the first
    // bad key in file order is the one reported.
    if (declared == keys.by_kind.end() ||
        std::find(declared->second.begin(), declared->second.end(), entry.key) == declared->second.end())
      return at_line(file_name, entry.line, "unknown key '" + entry.key + "' in " + section_label(section));
  }
  return {};
}

}  // namespace

// Returns the first match; parse_config refuses duplicate keys, so there is no other.
const ConfigEntry* ConfigSection::find(std::string_view key) const {
  for (const ConfigEntry& entry : entries)
    if (entry.key == key) return &entry;
  return nullptr;
}

// A key present with an empty value gives "", not the fallback.
Utf8 ConfigSection::value(std::string_view key, std::string_view fallback) const {
  const ConfigEntry* entry = find(key);
  return entry ? entry->value : Utf8(fallback);
}

const ConfigSection* ConfigFile::find(std::string_view name) const {
  for (const ConfigSection& section : sections)
    if (section.name == name) return &section;
  return nullptr;
}

ConfigFile parse_config(std::string_view bytes, std::string_view file_name, const ConfigKeys& keys) {
  ConfigFile out;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);  // a byte-order mark of a Windows editor
  // Clearing the sections means a failed parse never hands back part of a file.
  auto fail = [&](int line, std::string_view what) {
    out.sections.clear();
    out.error = at_line(file_name, line, what);
    return out;
  };
  int line_number = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    // LF, CR LF and CR all end a line.
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = trimmed(bytes.substr(at, end - at));
    // For "a\r\nb" the line end is at 1 and the next line starts at 3; a lone CR or LF moves on by
    // one. At the last line end equals the size, so at passes it and the loop ends.
    at = end + (bytes.substr(end).starts_with("\r\n") ? 2 : 1);
    ++line_number;
    // Only a whole line can be a comment; a "#" after a value stays in the value.
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return fail(line_number, "a section name ends with ']'");
      const Utf8 name(trimmed(line.substr(1, line.size() - 2)));
      if (name.empty()) return fail(line_number, "a section without a name");
      if (out.find(name)) return fail(line_number, "section [" + name + "] appears twice");
      if (!out.sections.empty()) {
        // A section is checked only when the next header closes it.
        if (Utf8 error = check_section(out.sections.back(), file_name, keys); !error.empty()) {
          out.sections.clear();
          out.error = error;
          return out;
        }
      }
      out.sections.push_back({name, line_number, {}});
      continue;
    }
    // Splits at the first "=", so "url = a=b" gives the key "url" and the value "a=b".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      return fail(line_number, "expected 'key = value' or '[section]', not '" + Utf8(line) + "'");
    const Utf8 key(trimmed(line.substr(0, equals)));
    const Utf8 value(trimmed(line.substr(equals + 1)));
    if (key.empty()) return fail(line_number, "a value without a key");
    if (out.sections.empty()) {
      if (!keys.unnamed_section) return fail(line_number, "'" + key + "' stands before the first [section]");
      out.sections.push_back({"", 0, {}});
    }
    ConfigSection& section = out.sections.back();
    if (section.find(key))
      return fail(line_number, "key '" + key + "' appears twice in " + section_label(section));
    section.entries.push_back({key, value, line_number});
  }
  // The last section has no header after it to close it, so it is checked here.
  if (!out.sections.empty()) {
    if (Utf8 error = check_section(out.sections.back(), file_name, keys); !error.empty()) {
      out.sections.clear();
      out.error = error;
    }
  }
  return out;
}

ConfigFile read_config_file(const Utf8& path, const ConfigKeys& keys) {
  if (!file_exists(path)) return {{}, path + ": no such file"};
  struct stat info {};
  std::FILE* file =
      ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? std::fopen(path.c_str(), "rb") : nullptr;
  if (!file) return {{}, path + ": cannot be read"};
  std::fclose(file);
  return parse_config(read_file(path), path, keys);
}

Utf8 refuse_if_readable_by_others(const Utf8& path) {
  struct stat info {};
  // A path that cannot be examined gives no error here.
  if (::stat(path.c_str(), &info) != 0) return {};
  // Only the group and other read bits count: mode 0600 passes, 0640 is refused.
  if ((info.st_mode & (S_IRGRP | S_IROTH)) == 0) return {};
  return path + " can be read by other users, and it holds secrets: run chmod 600 " + path;
}

Utf8 format_config(const std::vector<ConfigSection>& sections) {
  Utf8 out;
  for (const ConfigSection& section : sections) {
    // Sections are parted by a blank line, and the unnamed section gets no header: [a] x=1 and [b]
    // y=2 give "[a]\nx = 1\n\n[b]\ny = 2\n".
    if (!section.name.empty()) out += (out.empty() ? "" : "\n") + Utf8("[") + section.name + "]\n";
    for (const ConfigEntry& entry : section.entries) {
      Utf8 value = entry.value;
      // Line breaks in a value become spaces, so each entry stays on one line when read back.
      std::replace_if(
          value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
      out += entry.key + " = " + value + "\n";
    }
  }
  return out;
}

}  // namespace tessaly
