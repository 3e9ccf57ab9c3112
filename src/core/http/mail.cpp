/*
 * Builds a plain-text UTF-8 message and hands it to libcurl as an SMTP upload. send_mail checks
 * the server scheme and the recipients, renders the message once with mail_text at the current
 * time, and feeds those bytes to libcurl through read_body and a Reader. It then sets the
 * envelope, the credentials, TLS and the time-outs, and performs the transfer. The outcome comes
 * from libcurl's code together with the server's last reply.
 */
#include "core/http/mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/http/network.h"
#include "core/http/signing.h"
#include "core/services.h"

namespace tessaly {
namespace {

// The part of the rendered message not yet handed to libcurl. It is a view into send_mail's
// `text`, which outlives the transfer.
struct Reader {
  std::string_view rest;
};

// libcurl's read callback. It copies as much as fits in libcurl's buffer and drops it from the
// view; returning 0 once the view is empty ends the upload.
size_t read_body(char* buffer, size_t size, size_t count, void* data) {
  auto* reader = static_cast<Reader*>(data);
  const size_t n = std::min(size * count, reader->rest.size());
  std::memcpy(buffer, reader->rest.data(), n);
  reader->rest.remove_prefix(n);
  return n;
}

// An address as the envelope wants it: "<a@b.c>".
Utf8 envelope(std::string_view address) {
  Utf8 plain(address);
  if (!plain.starts_with("<")) plain = "<" + plain + ">";
  return plain;
}

}  // namespace

Utf8 mail_text(const MailMessage& message, std::int64_t date) {
  char when[64] = {};
  const std::time_t t = static_cast<std::time_t>(date);
  std::tm utc{};
  // The date is written in UTC, so the zone is always +0000; for example, date 0 gives "Thu, 01
  // Jan 1970 00:00:00 +0000".
  gmtime_r(&t, &utc);
  std::strftime(when, sizeof when, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  Utf8 to;
  // Recipients are joined with ", ", with no separator before the first.
  for (const Utf8& address : message.to) to += (to.empty() ? "" : ", ") + address;
  Utf8 text = "Date: " + Utf8(when) + "\r\nFrom: " + message.from + "\r\nTo: " + to +
              "\r\nSubject: =?UTF-8?B?" + base64(message.subject) +
              "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
              "Content-Transfer-Encoding: 8bit\r\n\r\n";
  // Splits the body at each LF, drops a CR already ending a line, and ends every line with CR LF:
  // "a\r\nb" and "a\nb" both give "a\r\nb\r\n". A final LF adds no empty line, and an empty body
  // adds nothing.
  for (size_t at = 0; at < message.body.size();) {
    size_t end = message.body.find('\n', at);
    if (end == Utf8::npos) end = message.body.size();
    Utf8 line = message.body.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text += line + "\r\n";
    at = end + 1;
  }
  return text;
}

MailResult send_mail(const MailMessage& message) {
  MailResult result;
  const Utf8 lower = to_lower(message.server.substr(0, 8));
  if (!lower.starts_with("smtps://") && !lower.starts_with("smtp://")) {
    result.error = "the mail server must be smtps://host:465 or smtp://host:587, not " + message.server;
    return result;
  }
  if (message.to.empty()) {
    result.error = "no recipient";
    return result;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) {
    result.error = "could not open the connection";
    return result;
  }
  CURL* h = handle.get();
  const Utf8 text = mail_text(message, static_cast<std::int64_t>(std::time(nullptr)));
  // The rendered text must stay alive until curl_easy_perform returns, because the Reader only
  // views it.
  Reader reader{text};
  curl_slist* recipients = nullptr;
  for (const Utf8& address : message.to)
    recipients = curl_slist_append(recipients, envelope(address).c_str());
  const Utf8 from = envelope(message.from);
  // Held for the whole transfer: CURL_BLOB_NOCOPY makes libcurl point at these bytes rather than
  // copy them.
  const std::shared_ptr<const Bytes> ca_bundle = network().ca_bundle();

  curl_easy_setopt(h, CURLOPT_URL, message.server.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // An empty proxy string makes libcurl use no proxy, not even one named in the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // smtp:// goes on only after STARTTLS; smtps:// is TLS from the first byte.
  curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (ca_bundle) {
    curl_blob blob{const_cast<char*>(ca_bundle->data()), ca_bundle->size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
  }
  if (!message.user.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, message.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, message.password.c_str());
  }
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, read_body);
  curl_easy_setopt(h, CURLOPT_READDATA, &reader);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
  // The connection phase gets at most 15 s of the overall limit: 60 000 ms gives 15 000 ms, and 5
  // 000 ms gives 5 000 ms.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(message.timeout_ms, 15'000)));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(message.timeout_ms));
  const CURLcode code = curl_easy_perform(h);
  long reply = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
  // The recipient list is freed only after the transfer, which reads it throughout.
  curl_slist_free_all(recipients);
  result.code = static_cast<int>(reply);
  // Sent only when the transfer succeeded and the last reply was 250, the answer to the end of the
  // data.
  if (code == CURLE_OK && reply == 250) {
    result.sent = true;
  } else {
    // A transport error takes precedence, and a reply code the server did give is added to it, as
    // in "Timeout was reached (the server's last reply: 354)". Otherwise the message gives only
    // the code.
    result.error =
        code != CURLE_OK ? Utf8(curl_easy_strerror(code)) : "the server answered " + std::to_string(reply);
    if (code != CURLE_OK && reply > 0)
      result.error += " (the server's last reply: " + std::to_string(reply) + ")";
  }
  return result;
}

}  // namespace tessaly
