#pragma once
// The program's small configuration files: INI sections "[name]" holding "key = value" lines,
// comment lines starting with "#" or ";", blank lines, and LF, CR LF or CR line ends alike. Each
// kind of section declares the keys it takes (the kind is the value of one key, such as "type",
// or a single kind for every section); an unknown key, a repeated key or section, or a line that
// is neither is an error that names the file and the line:
//   channels.conf:7: unknown key 'urll' in [ops]
// Keys before the first section belong to a section without a name, for files that have none.
// Files that hold secrets are refused when group or others can read them.
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text/text.h"

namespace tessaly {

struct ConfigEntry {
  Utf8 key, value;
  int line = 0;
};

struct ConfigSection {
  Utf8 name;     // "" for the keys before the first section
  int line = 0;  // of its "[name]" (0 for the unnamed one)
  std::vector<ConfigEntry> entries;

  const ConfigEntry* find(std::string_view key) const;
  // The key's value, or `fallback` when the section does not have it.
  Utf8 value(std::string_view key, std::string_view fallback = {}) const;
};

// What the sections of a file may hold.
struct ConfigKeys {
  // The key whose value names a section's kind ("type"); "" when every section is of one kind,
  // whose keys are by_kind[""].
  Utf8 kind_key;
  // Each kind's keys (kind_key itself is always allowed).
  std::map<Utf8, std::vector<Utf8>> by_kind;
  // Whether keys may stand before the first section (a file's general settings, or a file
  // without sections); they are of kind "" whatever kind_key says.
  bool unnamed_section = false;
};

struct ConfigFile {
  std::vector<ConfigSection> sections;  // in the file's order
  Utf8 error;                           // "FILE:LINE: what is wrong"; empty when the file is sound
  bool ok() const { return error.empty(); }
  const ConfigSection* find(std::string_view name) const;
};

// Reads the bytes of a file named `file_name` (for messages). A section whose kind key is
// missing, or names no declared kind, is an error too.
ConfigFile parse_config(std::string_view bytes, std::string_view file_name, const ConfigKeys& keys);
// Reads the file; an unreadable or missing file is an error naming it.
ConfigFile read_config_file(const Utf8& path, const ConfigKeys& keys);

// "" when only the owner may read the file; otherwise why it is refused, with the fix:
// "channels.conf can be read by other users: it holds secrets; run chmod 600 channels.conf".
// A missing file is not refused here (reading it says so).
Utf8 refuse_if_readable_by_others(const Utf8& path);

// The sections written back as a file: "[name]" and "key = value" lines, LF, a blank line
// between sections. Values keep no line breaks (they are replaced by spaces).
Utf8 format_config(const std::vector<ConfigSection>& sections);

}  // namespace tessaly
