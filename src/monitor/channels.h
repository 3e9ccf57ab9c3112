#pragma once
// The alert channels: "channels.conf" in the program folder (or a file the command line names),
// one section a channel, "type" one of
//   wecom     url (the group robot's webhook, with its key)
//   dingtalk  url (with access_token), secret (optional: requests are then signed)
//   feishu    url (the bot's v2 hook), secret (optional: the body is then signed)
//   email     smtp (smtps://host:465, or smtp://host:587 with STARTTLS), user, password, from,
//             to (comma-separated)
//   webhook   url, secret (optional: an X-Tessaly-Signature header)
// and before the first section, optionally, remind_after_hours (default 24; 0: no reminders).
// The file holds secrets (keys in the URLs, passwords): it is refused when group or others can
// read it, and nothing here ever puts a secret into a message; masked() is what a window shows.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text/config_file.h"
#include "core/text/text.h"

namespace tessaly::monitor {

enum class ChannelType { WeCom, DingTalk, Feishu, Email, Webhook };
// "wecom", "dingtalk", "feishu", "email", "webhook".
std::string_view channel_type_key(ChannelType type);
std::optional<ChannelType> channel_type_from_key(std::string_view key);
// The group robots (a rate limit of 20 messages a minute each).
bool is_robot(ChannelType type);

struct Channel {
  Utf8 name;
  ChannelType type = ChannelType::WeCom;
  Utf8 url, secret;                 // robots and webhook
  Utf8 smtp, user, password, from;  // email
  std::vector<Utf8> to;             // email
  bool operator==(const Channel&) const = default;
};

struct Channels {
  std::vector<Channel> channels;
  std::int64_t remind_after = 24 * 3600;  // seconds; 0: no reminders
  Utf8 error;                             // naming the file (and the line); empty when sound
  bool ok() const { return error.empty(); }
  const Channel* find(std::string_view name) const;
};

// The file the option names, else "channels.conf" in the program folder.
Utf8 channels_path(const Utf8& option_or_empty);
// Reads and checks the file: missing or unreadable, readable by others, a section without a
// type or of an unknown one, an unknown key, a channel without its url (smtp, from, to), a url
// that is no http(s) URL: an error naming the file and the line.
Channels read_channels(const Utf8& path);
Channels parse_channels(std::string_view bytes, std::string_view file_name);
// Writes the channels (and the reminder setting) to the file, readable by its owner only;
// "" or why it could not be written.
Utf8 save_channels(const Utf8& path, const Channels& channels);

// A secret as a window shows it: "******" when set, "" when not.
Utf8 masked(std::string_view secret);
// A URL with what identifies the robot hidden: the query's values and the path after the host
// become "******" ("https://host/cgi-bin/webhook/send?key=******").
Utf8 masked_url(std::string_view url);

}  // namespace tessaly::monitor
