#pragma once
// The alert channels' services as stateful fakes on a FakeServer:
//   WeCom group robot     POST /cgi-bin/webhook/send?key=KEY        {"msgtype":"text","text":{"content":...}}
//   DingTalk group robot  POST /robot/send?access_token=TOKEN[&timestamp=MS&sign=SIGN]   (same body)
//   Feishu bot (v2 hook)  POST /open-apis/bot/v2/hook/TOKEN {"msg_type":"text","content":{"text":...},
//                                                                     "timestamp":"S","sign":"SIGN"}
//   a webhook receiver    POST /hooks/alerts with X-Tessaly-Signature: sha256=HEX
// Each checks what the real service checks, with its own HMAC (OpenSSL called here, not the
// program's code): the key or token, the signature, a timestamp within an hour of its clock,
// the message's size (WeCom 2,048 bytes of text, DingTalk 20,000, Feishu 20 KB of body), and a
// rate limit of 20 messages a minute; it answers as the service documents (errcode / code and
// message). A message it takes is kept (received()). It can also be told to fail (an HTTP
// status), to hang, to lie (HTTP 200 with a non-zero code) or to be down for a while.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/fake_server.h"

namespace tessaly::fakes {

enum class RobotKind { WeCom, DingTalk, Feishu, Webhook };

// Base64 and HMAC-SHA256 as the services compute them, straight from OpenSSL.
std::string openssl_hmac_sha256(const std::string& key, const std::string& data);
std::string openssl_base64(const std::string& bytes);
std::string openssl_hex(const std::string& bytes);

class FakeRobot {
 public:
  // `token`: the key / access_token / hook token (unused by the webhook); `secret`: "" for none.
  FakeRobot(FakeServer& server, RobotKind kind, std::string token, std::string secret = {});
  ~FakeRobot();
  FakeRobot(const FakeRobot&) = delete;
  FakeRobot& operator=(const FakeRobot&) = delete;

  // The URL a channel of this robot uses (with its key or token).
  std::string url() const;
  // The texts it took, in order (for the webhook: the bodies).
  std::vector<std::string> received() const;
  // Every request that reached it, taken or not.
  int requests() const;

  // The next `count` requests (-1: all until told otherwise, 0: stop) are answered with `status`
  // and an empty body (a robot that is down).
  void fail_next(int count, int status = 502);
  // The next `count` requests are held without an answer.
  void hang_next(int count);
  // The next `count` requests get HTTP 200 with the code `code` and `message`.
  void lie_next(int count, long long code = -1, std::string message = "system error");
  // Its clock runs `offset` ahead (a timestamp check against a skewed client).
  void set_clock_offset(std::chrono::seconds offset);
  // Messages a minute before it answers with its rate-limit code (20 unless set).
  void set_rate_limit(int per_minute);

 private:
  struct State;
  std::string url_;
  std::shared_ptr<State> state_;
  FakeServer& server_;
};

// A loopback SMTP server: "smtp://127.0.0.1:PORT" offering STARTTLS (and refusing log-in and
// mail before it), or "smtps://127.0.0.1:PORT" speaking TLS from the start, with the test CA's
// certificate. It takes AUTH PLAIN for one user, MAIL, RCPT, DATA (250 at the end of it) and
// keeps each message.
class FakeSmtp {
 public:
  enum class Mode { StartTls, ImplicitTls };
  FakeSmtp(Mode mode, std::string user, std::string password);
  ~FakeSmtp();
  FakeSmtp(const FakeSmtp&) = delete;
  FakeSmtp& operator=(const FakeSmtp&) = delete;

  std::string url() const;
  struct Mail {
    std::string from;
    std::vector<std::string> to;
    std::string data;  // as it came after DATA, without the final "."
    bool tls = false;
  };
  std::vector<Mail> received() const;
  // The commands as received (AUTH lines shown as "AUTH PLAIN ******").
  std::vector<std::string> commands() const;
  // The next `count` messages are answered `code` after their data.
  void refuse_next(int count, int code = 451);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessaly::fakes
