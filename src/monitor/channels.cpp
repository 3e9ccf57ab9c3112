/*
 * Reads, checks, writes and masks the alert channel configuration. parse_channels runs the config
 * parser with the keys each channel type allows, takes the reminder interval from the unnamed
 * section and builds one Channel per named section, stopping at the first error with its file and
 * line. read_channels refuses a file readable by others or not a regular file before parsing it.
 * save_channels writes through an owner-only temporary file moved over the path, and masked and
 * masked_url hide secrets for display.
 */
#include "monitor/channels.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/text/files.h"

namespace tessaly::monitor {
namespace {

// A type's position here is its ChannelType value, used by channel_type_key and
// channel_type_from_key in both directions.
constexpr std::string_view kTypeKeys[] = {"wecom", "dingtalk", "feishu", "email", "webhook"};

const ConfigKeys& channel_keys() {
  // The empty section name is the unnamed top section, where only remind_after_hours is allowed;
  // `type` selects the keys a named section takes.
  static const ConfigKeys keys{"type",
                               {{"", {"remind_after_hours"}},
                                {"wecom", {"url"}},
                                {"dingtalk", {"url", "secret"}},
                                {"feishu", {"url", "secret"}},
                                {"email", {"smtp", "user", "password", "from", "to"}},
                                {"webhook", {"url", "secret"}}},
                               true};
  return keys;
}

Utf8 at_line(std::string_view file_name, int line, std::string_view what) {
  return Utf8(file_name) + ":" + std::to_string(line) + ": " + Utf8(what);
}

// Splits on commas, trims each piece and drops empty ones: "a@x, ,b@x" gives two addresses.
std::vector<Utf8> addresses(std::string_view list) {
  std::vector<Utf8> out;
  for (const Text& piece : split_text(list, ",")) {
    Text address = trim_both(piece);
    if (!address.empty()) out.push_back(address);
  }
  return out;
}

bool starts_with_scheme(std::string_view url, std::initializer_list<std::string_view> schemes) {
  const Utf8 lower = to_lower(url.substr(0, 8));
  return std::any_of(schemes.begin(), schemes.end(),
                     [&](std::string_view s) { return lower.starts_with(s); });
}

// A channel's own checks: the keys its type needs.
Utf8 check_channel(const ConfigSection& section, const Channel& c, std::string_view file_name) {
  auto missing = [&](std::string_view key) {
    return at_line(file_name, section.line, "[" + c.name + "] has no " + Utf8(key));
  };
  // Email channels need smtp, from and to; every other type needs an http or https url. secret,
  // user and password are never required.
  if (c.type == ChannelType::Email) {
    if (c.smtp.empty()) return missing("smtp");
    if (!starts_with_scheme(c.smtp, {"smtps://", "smtp://"}))
      return at_line(file_name, section.find("smtp")->line,
                     "[" + c.name + "] smtp is smtps://host:465 or smtp://host:587");
    if (c.from.empty()) return missing("from");
    if (c.to.empty()) return missing("to");
    return {};
  }
  if (c.url.empty()) return missing("url");
  if (!starts_with_scheme(c.url, {"https://", "http://"}))
    return at_line(file_name, section.find("url")->line, "[" + c.name + "] url is no http(s) URL");
  return {};
}

}  // namespace

std::string_view channel_type_key(ChannelType type) { return kTypeKeys[static_cast<int>(type)]; }

std::optional<ChannelType> channel_type_from_key(std::string_view key) {
  for (size_t i = 0; i < std::size(kTypeKeys); ++i)
    if (kTypeKeys[i] == key) return static_cast<ChannelType>(i);
  return std::nullopt;
}

bool is_robot(ChannelType type) {
  return type == ChannelType::WeCom || type == ChannelType::DingTalk || type == ChannelType::Feishu;
}

const Channel* Channels::find(std::string_view name) const {
  for (const Channel& c : channels)
    if (c.name == name) return &c;
  return nullptr;
}

Utf8 channels_path(const Utf8& option_or_empty) {
  return option_or_empty.empty() ? program_path({"channels.conf"}) : option_or_empty;
}

Channels parse_channels(std::string_view bytes, std::string_view file_name) {
  Channels out;
  const ConfigFile file = parse_config(bytes, file_name, channel_keys());
  if (!file.ok()) {
    out.error = file.error;
    return out;
  }
  for (const ConfigSection& section : file.sections) {
    if (section.name.empty()) {
      if (const ConfigEntry* remind = section.find("remind_after_hours")) {
        const Utf8& v = remind->value;
        // One to five digits only, so at most 99999 hours and stoll cannot fail; the interval is
        // kept in seconds, 12 giving 43200.
        if (v.empty() || v.size() > 5 ||
            !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          out.error =
              at_line(file_name, remind->line, "remind_after_hours takes a number of hours, not '" + v + "'");
          return out;
        }
        out.remind_after = std::stoll(v) * 3600;
      }
      continue;
    }
    Channel c;
    c.name = section.name;
    c.type = *channel_type_from_key(section.value("type"));
    c.url = section.value("url");
    c.secret = section.value("secret");
    c.smtp = section.value("smtp");
    c.user = section.value("user");
    c.password = section.value("password");
    c.from = section.value("from");
    c.to = addresses(section.value("to"));
    if (Utf8 error = check_channel(section, c, file_name); !error.empty()) {
      out.error = error;
      return out;
    }
    out.channels.push_back(std::move(c));
  }
  return out;
}

Channels read_channels(const Utf8& path) {
  Channels out;
  if (!file_exists(path)) {
    out.error = path + ": no such file (the alert channels; see channels.conf.example)";
    return out;
  }
  if (Utf8 refused = refuse_if_readable_by_others(path); !refused.empty()) {
    out.error = refused;
    return out;
  }
  struct stat info {};
  std::FILE* file =
      ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? std::fopen(path.c_str(), "rb") : nullptr;
  if (!file) {
    out.error = path + ": cannot be read";
    return out;
  }
  std::fclose(file);
  return parse_channels(read_file(path), path);
}

Utf8 save_channels(const Utf8& path, const Channels& channels) {
  std::vector<ConfigSection> sections;
  // The interval is written only when it is not 24 hours, in whole hours, so leftover seconds are
  // dropped.
  if (channels.remind_after != 24 * 3600)
    sections.push_back({"", 0, {{"remind_after_hours", std::to_string(channels.remind_after / 3600), 0}}});
  for (const Channel& c : channels.channels) {
    ConfigSection s{c.name, 0, {{"type", Utf8(channel_type_key(c.type)), 0}}};
    // Empty values are left out, so a saved channel lists only the keys it uses.
    auto put = [&](const char* key, const Utf8& value) {
      if (!value.empty()) s.entries.push_back({key, value, 0});
    };
    put("url", c.url);
    put("secret", c.secret);
    put("smtp", c.smtp);
    put("user", c.user);
    put("password", c.password);
    put("from", c.from);
    Utf8 to;
    // Joined with ", ", which addresses() splits back.
    for (const Utf8& address : c.to) to += (to.empty() ? "" : ", ") + address;
    put("to", to);
    sections.push_back(std::move(s));
  }
  // Made readable by the owner only before the secrets go in.
  const Utf8 temp = path + ".new";
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) return "cannot write " + temp;
  ::chmod(temp.c_str(), S_IRUSR | S_IWUSR);
  const Utf8 text = format_config(sections);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  // The path is replaced only after a complete write and close; on any failure the temporary file
  // is removed and the old file stays.
  if (!written || !closed || !move_file(temp, path)) {
    std::remove(temp.c_str());
    return "cannot write " + path;
  }
  return {};
}

// Any non-empty secret shows as six stars, hiding its length too.
Utf8 masked(std::string_view secret) { return secret.empty() ? Utf8() : Utf8("******"); }

Utf8 masked_url(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return masked(url);
  const size_t path = url.find_first_of("/?", scheme + 3);
  if (path == std::string_view::npos) return Utf8(url);
  Utf8 out(url.substr(0, path));
  const size_t query = url.find('?', path);
  // The path's last segment (a hook token) and every query value are hidden.
  const std::string_view path_part =
      url.substr(path, query == std::string_view::npos ? url.npos : query - path);
  const size_t last = path_part.rfind('/');
  out += Utf8(path_part.substr(0, last + 1));
  if (last + 1 < path_part.size()) out += "******";
  if (query == std::string_view::npos) return out;
  out += "?";
  bool first = true;
  for (const Text& pair : split_text(url.substr(query + 1), "&")) {
    out +=
        (first ? "" : "&") + pair.substr(0, pair.find('=')) + (pair.find('=') != Text::npos ? "=******" : "");
    first = false;
  }
  return out;
}

}  // namespace tessaly::monitor
