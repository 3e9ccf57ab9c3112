#pragma once
// One e-mail through an SMTP server with libcurl: "smtps://host:465" (TLS from the start) or
// "smtp://host:587" (STARTTLS, required: a server that does not offer it gets nothing). The
// server's certificate is verified as for every request (the system store, and the network's
// extra CA file in tests); the user name and password go to libcurl directly, never into a
// message. Sent means the server answered 250 to the end of the data.
#include <cstdint>
#include <vector>

#include "core/text/text.h"

namespace tessaly {

struct MailMessage {
  Utf8 server;  // smtps://host[:port] or smtp://host[:port]
  Utf8 user, password;
  Utf8 from;
  std::vector<Utf8> to;
  Utf8 subject, body;  // UTF-8 text; the body's lines end in CR LF on the wire
  int timeout_ms = 60'000;
};

struct MailResult {
  bool sent = false;
  int code = 0;  // the server's last reply code (0 when none came)
  Utf8 error;    // why it was not sent (English); empty when it was
};

MailResult send_mail(const MailMessage& message);

// The message as it goes after DATA: headers (Subject in RFC 2047 Base64 form), a blank line,
// the body with CR LF line ends and leading dots doubled by libcurl.
Utf8 mail_text(const MailMessage& message, std::int64_t date);

}  // namespace tessaly
