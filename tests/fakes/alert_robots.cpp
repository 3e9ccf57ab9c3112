/*
 * Fakes of the WeCom, DingTalk and Feishu group robots and of a signed webhook receiver, with the
 * OpenSSL helpers they sign with. Each FakeRobot registers one POST handler that shares a
 * mutex-guarded State with the object through a shared_ptr, so setters called from a test change
 * how later requests are answered. A request meets the hang, fail and lie states first, then the
 * token, JSON, signature and content checks of its kind, and last the per-minute limit before its
 * text is kept.
 */
#include "fakes/alert_robots.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <deque>
#include <nlohmann/json.hpp>

namespace tessaly::fakes {

using Json = nlohmann::json;
using Clock = std::chrono::system_clock;

// Returns the raw digest bytes (32 for SHA-256), not text; callers pass them to openssl_base64 or
// openssl_hex.
std::string openssl_hmac_sha256(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string openssl_base64(const std::string& bytes) {
  // Four characters per started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
  // writes; 32 bytes give 45 here and n of 44, and the resize drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string openssl_hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    // High nibble first in lowercase, so the byte 0xAB becomes "ab" and a 32-byte digest becomes
    // 64 characters.
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Shared by the object and its handler, and every field is read and written under mutex. The
// *_left counters are positive for that many requests, negative for every request until reset, and
// 0 for off.
struct FakeRobot::State {
  std::mutex mutex;
  RobotKind kind;
  std::string token, secret;
  std::vector<std::string> received;
  int requests = 0;
  int fail_left = 0, fail_status = 502;
  int hang_left = 0;
  int lie_left = 0;
  long long lie_code = -1;
  std::string lie_message;
  std::chrono::seconds offset{0};
  int per_minute = 20;
  std::deque<std::chrono::steady_clock::time_point> recent;  // messages taken in the last minute
};

namespace {

// The service's answer with its code and words.
void answer(RobotKind kind, Reply& reply, long long code, const std::string& message) {
  // Feishu answers with code, msg and an empty data object; the other robots answer with errcode
  // and errmsg.
  reply.content_type = "application/json";
  if (kind == RobotKind::Feishu)
    reply.body = Json{{"code", code}, {"data", Json::object()}, {"msg", message}}.dump();
  else
    reply.body = Json{{"errcode", code}, {"errmsg", message}}.dump();
}

}  // namespace

FakeRobot::FakeRobot(FakeServer& server, RobotKind kind, std::string token, std::string secret)
    : state_(std::make_shared<State>()), server_(server) {
  state_->kind = kind;
  state_->token = token;
  state_->secret = secret;
  std::string path;
  switch (kind) {
    case RobotKind::WeCom:
      path = "/cgi-bin/webhook/send";
      url_ = server.base_url() + path + "?key=" + token;
      break;
    case RobotKind::DingTalk:
      path = "/robot/send";
      url_ = server.base_url() + path + "?access_token=" + token;
      break;
    case RobotKind::Feishu:
      path = "/open-apis/bot/v2/hook/";
      url_ = server.base_url() + path + token;
      break;
    case RobotKind::Webhook:
      path = "/hooks/alerts";
      url_ = server.base_url() + path;
      break;
  }
  // The path is captured because Feishu's token check compares the whole request path with it.
  auto handler = [state = state_, path](const RecordedRequest& req, Reply& reply) {
    std::lock_guard lock(state->mutex);
    ++state->requests;
    const RobotKind robot = state->kind;
    // Hang comes before fail and lie, so with all three set only the hang applies until its count
    // runs out; none of the three keeps a text or counts toward the rate limit.
    if (state->hang_left != 0) {
      if (state->hang_left > 0) --state->hang_left;
      reply.hang = true;
      return;
    }
    if (state->fail_left != 0) {
      if (state->fail_left > 0) --state->fail_left;
      reply.status = state->fail_status;
      reply.body = "<html><body>" + std::to_string(state->fail_status) + "</body></html>";
      return;
    }
    if (state->lie_left != 0) {
      if (state->lie_left > 0) --state->lie_left;
      return answer(robot, reply, state->lie_code, state->lie_message);
    }
    // The offset moves only the clock used for the timestamp checks.
    const auto now = Clock::now() + state->offset;
    const long long now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The signature: DingTalk in the query (ms), Feishu in the body (s), the webhook in a header.
    const Json body = Json::parse(req.body, nullptr, false);
    std::string text;
    if (robot == RobotKind::Webhook) {
      // With a secret, the header must be "sha256=" and the hex HMAC of the exact raw body; the
      // webhook has no size or rate limit and keeps the whole body.
      if (!state->secret.empty() &&
          req.header("X-Tessaly-Signature") !=
              "sha256=" + openssl_hex(openssl_hmac_sha256(state->secret, req.body))) {
        reply.status = 401;
        reply.body = "bad signature";
        return;
      }
      if (!body.is_object() || !body.contains("alerts")) {
        reply.status = 400;
        reply.body = "not a document of alerts";
        return;
      }
      state->received.push_back(req.body);
      reply.content_type = "application/json";
      reply.body = R"({"ok":true})";
      return;
    }
    // Token checks come before the JSON check, so a wrong token is reported even for a malformed
    // body.
    if (robot == RobotKind::WeCom && req.param("key") != state->token)
      return answer(robot, reply, 93000, "invalid webhook url, hint: [1] from ip: 127.0.0.1");
    if (robot == RobotKind::DingTalk && req.param("access_token") != state->token)
      return answer(robot, reply, 300001, "token is not exist");
    if (robot == RobotKind::Feishu && req.path != path + state->token)
      return answer(robot, reply, 19001, "param invalid: incoming webhook access token invalid");
    if (!body.is_object())
      return answer(robot, reply, robot == RobotKind::Feishu ? 9499 : 40035, "invalid json");
    if (!state->secret.empty() && robot == RobotKind::DingTalk) {
      const std::string timestamp = req.param("timestamp");
      const std::string sign = req.param("sign");
      long long ms = 0;
      try {
        ms = std::stoll(timestamp);
      } catch (...) {
        return answer(robot, reply, 310000, "invalid timestamp");
      }
      // 3,600,000 ms is one hour either way from this robot's shifted clock.
      if (std::llabs(now_ms - ms) > 3'600'000) return answer(robot, reply, 310000, "invalid timestamp");
      // DingTalk keys the HMAC with the secret over "timestamp\nsecret".
      if (sign != openssl_base64(openssl_hmac_sha256(state->secret, timestamp + "\n" + state->secret)))
        return answer(robot, reply, 310000,
                      "sign not match, more: [https://ding-doc.dingtalk.com/doc#/serverapi2/qf2nxq]");
    }
    if (!state->secret.empty() && robot == RobotKind::Feishu) {
      const std::string timestamp = body.value("timestamp", std::string());
      long long s = 0;
      try {
        // A timestamp that does not parse leaves s at 0, which falls outside the hour of any
        // present clock and fails below.
        s = std::stoll(timestamp);
      } catch (...) {
      }
      // Feishu keys the HMAC with "timestamp\nsecret" over empty data, the reverse of DingTalk,
      // and compares seconds, not milliseconds.
      if (std::llabs(now_ms / 1000 - s) > 3600 ||
          body.value("sign", std::string()) !=
              openssl_base64(openssl_hmac_sha256(timestamp + "\n" + state->secret, "")))
        return answer(robot, reply, 19021,
                      "sign match fail or timestamp is not within one hour from current time");
    }
    if (robot == RobotKind::Feishu) {
      // Feishu measures the whole body, 20,480 bytes, before it looks at msg_type; the others
      // measure only the text.
      if (req.body.size() > 20 * 1024) return answer(robot, reply, 9499, "request body too large");
      if (body.value("msg_type", "") != "text" || !body.contains("content"))
        return answer(robot, reply, 19002, "params error, msg_type need");
      text = body["content"].value("text", "");
    } else {
      if (body.value("msgtype", "") != "text" || !body.contains("text"))
        return answer(robot, reply, robot == RobotKind::WeCom ? 40008 : 40035, "invalid message type");
      text = body["text"].value("content", "");
      if (text.empty())
        return answer(robot, reply, robot == RobotKind::WeCom ? 44004 : 40035, "empty content");
      if (robot == RobotKind::WeCom && text.size() > 2048)
        return answer(robot, reply, 40058, "content exceed max length 2048");
      if (robot == RobotKind::DingTalk && text.size() > 20000)
        return answer(robot, reply, 460101, "message too long, exceed 20000 bytes");
    }
    // A sliding window of one minute: times older than 60 seconds are dropped first, then a
    // message is refused once per_minute times remain. With the default 20, the 21st message
    // inside a minute is refused until the oldest is more than 60 seconds old.
    const auto steady = std::chrono::steady_clock::now();
    while (!state->recent.empty() && steady - state->recent.front() > std::chrono::seconds(60))
      state->recent.pop_front();
    if (static_cast<int>(state->recent.size()) >= state->per_minute) {
      if (robot == RobotKind::WeCom) return answer(robot, reply, 45009, "api freq out of limit");
      if (robot == RobotKind::DingTalk)
        return answer(robot, reply, 130101, "send too fast, exceed 20 times per minute");
      return answer(robot, reply, 11232, "frequency limited");
    }
    // Only taken messages enter the window, so refused and invalid ones never extend it.
    state->recent.push_back(steady);
    state->received.push_back(text);
    answer(robot, reply, 0, robot == RobotKind::Feishu ? "success" : "ok");
  };
  // Feishu carries its token in the path, so it needs a prefix match; the others carry it in the
  // query string under a fixed path.
  if (kind == RobotKind::Feishu)
    server.handle_prefix("POST", path, handler);
  else
    server.handle("POST", path, handler);
}

// Requests held by hang_next are released when the robot goes.
FakeRobot::~FakeRobot() { server_.release_hanging(); }

std::string FakeRobot::url() const { return url_; }

std::vector<std::string> FakeRobot::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

int FakeRobot::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// A count of -1 keeps failing until fail_next(0, ...) is called.
void FakeRobot::fail_next(int count, int status) {
  std::lock_guard lock(state_->mutex);
  state_->fail_left = count;
  state_->fail_status = status;
}

void FakeRobot::hang_next(int count) {
  std::lock_guard lock(state_->mutex);
  state_->hang_left = count;
}

void FakeRobot::lie_next(int count, long long code, std::string message) {
  std::lock_guard lock(state_->mutex);
  state_->lie_left = count;
  state_->lie_code = code;
  state_->lie_message = std::move(message);
}

void FakeRobot::set_clock_offset(std::chrono::seconds offset) {
  std::lock_guard lock(state_->mutex);
  state_->offset = offset;
}

void FakeRobot::set_rate_limit(int per_minute) {
  std::lock_guard lock(state_->mutex);
  state_->per_minute = per_minute;
}

}  // namespace tessaly::fakes
