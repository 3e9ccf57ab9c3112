/*
 * Turns alert notices into one digest message per channel, builds each chat service's HTTP request
 * (signed when the channel has a secret), reads the service's answer into an outcome, and works
 * the outbox. notify_alerts sets the order: update_alert_states, then queue_notices, which calls
 * digest_messages for the new messages, then send_outbox with due_only set. send_outbox claims
 * messages under one claimer name and settles each under the same name. A rate-limited message
 * waits without counting a try. A misconfigured one is given up at once. A failed one is retried
 * on a growing delay until kGiveUpAfter seconds after it was created.
 */
#include "monitor/notify.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/http/http.h"
#include "core/http/mail.h"
#include "core/http/signing.h"
#include "core/text/charset.h"
#include "monitor/overview.h"

namespace tessaly::monitor {

using store::AlertKind;
using store::OutboxMessage;
using store::OutboxState;
using Json = nlohmann::json;

namespace {

// "1234567" -> "1,234,567".
Utf8 thousands(std::int64_t n) {
  // Groups the digits of the absolute value and puts a comma wherever the count of remaining
  // digits is a multiple of three, never at the start: for "1234567" (7 digits), i=1 leaves 6 and
  // i=4 leaves 3, giving "1,234,567".
  Utf8 digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (n < 0 ? "-" : "") + out;
}

// A stored value that parses as a count is shown with thousands separators; anything else is shown
// as stored.
Utf8 count_text(const Text& stored) {
  const std::optional<std::int64_t> n = store::parse_count(stored);
  return n ? thousands(*n) : utf8(stored);
}

// How long an alert has been open: "3天", "5小时".
Utf8 duration_text(std::int64_t seconds) {
  // Whole days from 86,400 seconds up (90,000 s gives "1天"); below that, hours rounded down but
  // never under one (1,800 s gives "1小时").
  if (seconds >= 86'400) return std::to_string(seconds / 86'400) + "天";
  return std::to_string(std::max<std::int64_t>(seconds / 3600, 1)) + "小时";
}

// Compact output; with error_handler_t::replace, invalid UTF-8 in a string becomes U+FFFD instead
// of making dump throw.
Utf8 dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The value of the webhook document's "notice" field; the return after the switch covers values
// outside the three kinds.
const char* notice_key(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::New:
      return "new";
    case NoticeKind::Reminder:
      return "reminder";
    case NoticeKind::Recovered:
      return "recovered";
  }
  return "new";
}

Utf8 local_time(std::int64_t at) { return utf8(local_time_text(at)); }

// Milliseconds since the epoch, used for the DingTalk and Feishu signature timestamps.
std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The services' codes for "too many messages" and for a robot that is set up wrong (a wrong
// key or token, a signature or timestamp refused, a keyword or address the robot's security
// settings demand): trying again cannot mend the latter.
struct ServiceCodes {
  const char* code_field;
  const char* message_field;
  std::vector<long long> rate_limited, misconfigured;
};
// Only DingTalk and Feishu have their own table; every other type, Webhook and Email included,
// gets the WeCom codes.
const ServiceCodes& service_codes(ChannelType type) {
  static const ServiceCodes wecom{"errcode", "errmsg", {45009}, {93000, 93004, 40008, 40058, 44004}};
  static const ServiceCodes dingtalk{"errcode", "errmsg", {130101}, {300001, 300005, 310000, 400101, 400102}};
  static const ServiceCodes feishu{"code", "msg", {11232}, {19001, 19002, 19021, 19022, 19024}};
  switch (type) {
    case ChannelType::DingTalk:
      return dingtalk;
    case ChannelType::Feishu:
      return feishu;
    default:
      return wecom;
  }
}

bool contains(const std::vector<long long>& codes, long long code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Machine name and process id, built once per process; this is the claimer used when SendOptions
// names none.
Utf8 default_claimer() {
  static const Utf8 claimer = utf8(store::machine_name()) + ":" + std::to_string(::getpid());
  return claimer;
}

}  // namespace

// Limits are compared against byte sizes in compose_digest. Webhook gets the largest size_t, so
// its digest is never cut.
std::size_t message_limit(ChannelType type) {
  switch (type) {
    case ChannelType::WeCom:
      return 2048;  // a text message's content
    case ChannelType::DingTalk:
      return 18'000;  // of about 20,000 bytes
    case ChannelType::Feishu:
      return 18'000;  // the request body may hold 20 KB
    case ChannelType::Email:
      return 500'000;
    case ChannelType::Webhook:
      break;
  }
  return std::numeric_limits<std::size_t>::max();
}

// A recovered notice is reported by rule title alone; a reminder gets the time since the alert
// opened appended, counted from now.
Utf8 notice_line(const Notice& notice, std::int64_t now) {
  const store::AlertState& s = notice.state;
  const Utf8 item = utf8(s.item);
  if (notice.kind == NoticeKind::Recovered) return item + " " + utf8(alert_title(s.rule)) + "已恢复";
  Utf8 line;
  switch (s.rule) {
    case AlertKind::InclusionDrop:
      line = item + " 收录降为" + count_text(s.current) + "（上次" + count_text(s.baseline) + "）";
      break;
    case AlertKind::TitleChanged:
      line = item + " 标题变为「" + utf8(s.current) + "」（原为「" + utf8(s.baseline) + "」）";
      break;
    case AlertKind::NewlyCensored:
      line = item + " 新被屏蔽";
      break;
    default:
      line = item + " " + utf8(s.detail);
  }
  if (notice.kind == NoticeKind::Reminder) line += "（仍未处理，已" + duration_text(now - s.opened) + "）";
  return line;
}

// counts is indexed by each notice's kind as an integer, and the title reads counts[0..2] as new,
// reminder and recovered. The new count is always named, even at zero, and the title stays in the
// text even if it alone exceeds the limit.
Digest compose_digest(const std::vector<Notice>& notices, std::int64_t now, std::size_t limit) {
  Digest out;
  int counts[3] = {};
  for (const Notice& n : notices) ++counts[static_cast<int>(n.kind)];
  out.alerts = static_cast<int>(notices.size());
  out.title = "站群监控：" + std::to_string(counts[0]) + "条新提醒";
  if (counts[1]) out.title += "，" + std::to_string(counts[1]) + "条仍未处理";
  if (counts[2]) out.title += "，" + std::to_string(counts[2]) + "条已恢复";
  out.title += " " + local_time(now);
  out.text = out.title;
  // New alerts first, then reminders, then what cleared.
  std::vector<Utf8> lines;
  for (NoticeKind kind : {NoticeKind::New, NoticeKind::Reminder, NoticeKind::Recovered})
    for (const Notice& n : notices)
      if (n.kind == kind) lines.push_back(notice_line(n, now));
  const std::size_t tail_room = std::string_view("\n…另有条").size() + std::to_string(lines.size()).size();
  std::size_t taken = 0;
  for (; taken < lines.size(); ++taken) {
    const std::size_t with_line = out.text.size() + 1 + lines[taken].size();
    const bool last = taken + 1 == lines.size();
    if (with_line + (last ? 0 : tail_room) > limit) break;
    out.text += "\n" + lines[taken];
  }
  if (taken < lines.size()) out.text += "\n…另有" + std::to_string(lines.size() - taken) + "条";
  return out;
}

// Each notice becomes one JSON object; the title comes from a digest composed without a limit, so
// it always holds all three counts.
Utf8 webhook_document(const std::vector<Notice>& notices, std::int64_t now) {
  Json alerts = Json::array();
  for (const Notice& n : notices) {
    const store::AlertState& s = n.state;
    alerts.push_back({{"item", utf8(s.item)},
                      {"rule", Utf8(store::alert_key(s.rule))},
                      {"title", utf8(alert_title(s.rule))},
                      {"notice", notice_key(n.kind)},
                      {"before", utf8(s.baseline)},
                      {"after", utf8(s.current)},
                      {"detail", utf8(s.detail)},
                      {"line", notice_line(n, now)},
                      {"opened", utf8(iso_time_text(s.opened))},
                      {"seen", utf8(iso_time_text(s.seen))}});
  }
  const Digest digest = compose_digest(notices, now, std::numeric_limits<std::size_t>::max());
  return dump({{"title", digest.title}, {"time", utf8(iso_time_text(now))}, {"alerts", alerts}});
}

// Each channel's digest is composed against its own limit. Every message is created due now, so
// the following send_outbox with due_only picks it up.
std::vector<OutboxMessage> digest_messages(const std::vector<Channel>& channels,
                                           const std::vector<Notice>& notices, std::int64_t now) {
  std::vector<OutboxMessage> out;
  for (const Channel& c : channels) {
    OutboxMessage m;
    m.channel = c.name;
    m.kind = "digest";
    const Digest digest = compose_digest(notices, now, message_limit(c.type));
    m.title = digest.title;
    m.body = c.type == ChannelType::Webhook ? webhook_document(notices, now) : digest.text;
    m.alerts = digest.alerts;
    m.created = m.next_attempt = now;
    out.push_back(std::move(m));
  }
  return out;
}

// Email gets only the URL and the JSON header back; deliver sends mail before it would reach here.
ChannelRequest channel_request(const Channel& channel, const Utf8& text, std::int64_t now_ms) {
  ChannelRequest r;
  r.url = channel.url;
  r.headers = "Content-Type: application/json; charset=utf-8";
  switch (channel.type) {
    case ChannelType::WeCom:
      r.body = dump({{"msgtype", "text"}, {"text", {{"content", text}}}});
      break;
    case ChannelType::DingTalk: {
      r.body = dump({{"msgtype", "text"}, {"text", {{"content", text}}}});
      if (!channel.secret.empty()) {
        // timestamp (ms) and sign = Base64 of HMAC-SHA256(secret, "timestamp\nsecret"), URL-encoded.
        const Utf8 timestamp = std::to_string(now_ms);
        // DingTalk: the HMAC is keyed with the secret, over the millisecond timestamp, a newline
        // and the secret again.
        const Utf8 sign = base64(hmac_sha256(channel.secret, timestamp + "\n" + channel.secret));
        r.url += (r.url.find('?') == Utf8::npos ? "?" : "&") + Utf8("timestamp=") + timestamp +
                 "&sign=" + url_encode(sign, {.keep_safe = true});
      }
      break;
    }
    case ChannelType::Feishu: {
      Json body{{"msg_type", "text"}, {"content", {{"text", text}}}};
      if (!channel.secret.empty()) {
        // timestamp (s) and sign = Base64 of HMAC-SHA256 keyed with "timestamp\nsecret" over nothing.
        const Utf8 timestamp = std::to_string(now_ms / 1000);
        body["timestamp"] = timestamp;
        body["sign"] = base64(hmac_sha256(timestamp + "\n" + channel.secret, ""));
      }
      r.body = dump(body);
      break;
    }
    case ChannelType::Webhook:
      r.body = text;
      if (!channel.secret.empty())
        r.headers += "\r\nX-Tessaly-Signature: sha256=" + hex(hmac_sha256(channel.secret, r.body));
      break;
    case ChannelType::Email:
      break;
  }
  return r;
}

// HTTP 429 is always rate limited. For Webhook, a 2xx status means delivered and the refused
// statuses mean misconfigured. Other services' bodies are parsed without exceptions, and a body
// that is not JSON leaves no code. Delivery needs both status 200 and code 0. Example: status 200
// with errcode 45009 under WeCom gives RateLimited with reason "errcode 45009 (errmsg text)".
Delivery read_answer(ChannelType type, int status, const Bytes& body) {
  const Utf8 http = "HTTP " + std::to_string(status);
  if (status == 429) return {DeliveryOutcome::RateLimited, http + " (too many messages)"};
  const bool refused = status == 400 || status == 401 || status == 403 || status == 404 || status == 405 ||
                       status == 410 || status == 413;
  if (type == ChannelType::Webhook) {
    if (status >= 200 && status < 300) return {DeliveryOutcome::Delivered, ""};
    return {refused ? DeliveryOutcome::Misconfigured : DeliveryOutcome::Failed, http};
  }
  const Json answer = Json::parse(body, nullptr, false);
  const ServiceCodes& codes = service_codes(type);
  const Json* code = nullptr;
  for (const char* field : {codes.code_field, "StatusCode"})
    if (answer.is_object() && answer.contains(field) && answer[field].is_number_integer()) {
      code = &answer[field];
      break;
    }
  // Without a code in the answer, a non-200 status decides the outcome by itself.
  if (status != 200 && !code)
    return {refused ? DeliveryOutcome::Misconfigured : DeliveryOutcome::Failed, http};
  if (!code) return {DeliveryOutcome::Failed, http + " with an answer that holds no " + codes.code_field};
  const long long value = code->get<long long>();
  if (value == 0 && status == 200) return {DeliveryOutcome::Delivered, ""};
  Utf8 words;
  for (const char* field : {codes.message_field, "StatusMessage"})
    if (answer.contains(field) && answer[field].is_string()) {
      words = answer[field].get<Utf8>();
      break;
    }
  Utf8 reason =
      Utf8(codes.code_field) + " " + std::to_string(value) + (words.empty() ? "" : " (" + words + ")");
  // When the status was not 200, the reason names it before the service's code.
  if (status != 200) reason = http + ", " + reason;
  if (contains(codes.rate_limited, value)) return {DeliveryOutcome::RateLimited, reason};
  if (contains(codes.misconfigured, value)) return {DeliveryOutcome::Misconfigured, reason};
  return {DeliveryOutcome::Failed, reason};
}

// Redirects are not followed. Email outcomes come from SMTP reply codes: the listed log-in and
// address refusals mean misconfigured, and anything else may pass on a later try.
Delivery deliver(const Channel& channel, const Utf8& title, const Utf8& body) {
  if (channel.type == ChannelType::Email) {
    MailMessage mail{channel.smtp, channel.user, channel.password, channel.from, channel.to, title, body};
    const MailResult sent = send_mail(mail);
    if (sent.sent) return {DeliveryOutcome::Delivered, ""};
    // Refused log-in or addresses: the settings are wrong; anything else may pass later.
    const bool refused = sent.code == 535 || sent.code == 530 || sent.code == 550 || sent.code == 553 ||
                         sent.code == 501 || sent.code == 554;
    return {refused ? DeliveryOutcome::Misconfigured : DeliveryOutcome::Failed, sent.error};
  }
  const ChannelRequest request = channel_request(channel, body, wall_clock_ms());
  HttpOptions options;
  options.method = HttpMethod::Post;
  options.post_bytes = request.body;
  options.headers = request.headers;
  options.no_redirect = true;
  const HttpResponse response = session_request(request.url, options);
  // The request layer's messages may name the URL, which holds the robot's key.
  if (!response.ok())
    return {DeliveryOutcome::Failed,
            "no answer: " +
                (response.error.find(request.url) == Utf8::npos ? response.error : Utf8("unusable URL"))};
  return read_answer(channel.type, response.status, response.body);
}

// A webhook gets a JSON document marked "test" with an empty alert list, shaped like
// webhook_document; other channels get plain text.
Delivery send_test(const Channel& channel, std::int64_t now) {
  const Utf8 title = "站群监控：测试消息 " + local_time(now);
  const Utf8 text = title + "\n收到这条消息，说明提醒通道「" + channel.name + "」可用。";
  if (channel.type == ChannelType::Webhook)
    return deliver(channel, title,
                   dump({{"title", title},
                         {"time", utf8(iso_time_text(now))},
                         {"test", true},
                         {"alerts", Json::array()}}));
  return deliver(channel, title, text);
}

// Attempts 1 to 4 wait 60, 300, 900 and 3600 seconds; any other count waits 3600.
std::int64_t retry_delay(int attempts) {
  static const std::int64_t kSteps[] = {60, 300, 900, 3600};
  return attempts >= 1 && attempts <= 4 ? kSteps[attempts - 1] : 3600;
}

store::StoreResult<SendReport> send_outbox(store::Store& store, const Channels& channels,
                                           const SendOptions& options) {
  // options.now, when set, replaces the store clock; it is read once for the claim and again
  // before each message.
  auto clock = [&] { return options.now ? options.now() : store::now_seconds(); };
  const Utf8 claimer = options.claimer.empty() ? default_claimer() : options.claimer;
  const std::int64_t start = clock();
  // Messages are leased to this claimer until start plus options.lease.
  auto claimed = store.claim_outbox(claimer, start, start + options.lease, options.due_only, options.batch);
  if (!claimed.ok()) return {{}, claimed.error};
  store::StoreResult<SendReport> out;
  for (OutboxMessage m : claimed.value) {
    const std::int64_t now = clock();
    const Channel* channel = channels.find(m.channel);
    std::optional<Delivery> delivery;
    if (!channel) {
      delivery = Delivery{DeliveryOutcome::Failed, "no channel named " + m.channel + " in the channels file"};
    } else if (is_robot(channel->type)) {
      // Robots are throttled per channel: once kRobotMessagesPerMinute attempts fall within the
      // last 60 seconds, the message is marked rate limited without being sent.
      auto recent = store.outbox_attempts_since(m.channel, now - 60);
      // A store error returns the messages settled so far together with the error.
      if (!recent.ok()) return {std::move(out.value), recent.error};
      if (recent.value >= kRobotMessagesPerMinute)
        delivery = Delivery{DeliveryOutcome::RateLimited, "waiting: 20 messages a minute to one robot"};
    }
    const bool sent = !delivery;
    if (!delivery)
      delivery = options.send ? options.send(*channel, m.title, m.body) : deliver(*channel, m.title, m.body);
    // Only a real send stamps last_attempt, so throttled messages do not count toward the
    // per-minute tally.
    if (sent) m.last_attempt = now;
    switch (delivery->outcome) {
      case DeliveryOutcome::Delivered:
        ++m.attempts;
        m.state = OutboxState::Delivered;
        m.finished = now;
        m.reason.clear();
        break;
      case DeliveryOutcome::RateLimited:
        // A wait, not a failure: it neither counts as a try nor brings the message closer to
        // being given up.
        m.next_attempt = now + 60;
        m.reason = delivery->reason;
        break;
      case DeliveryOutcome::Misconfigured:
        ++m.attempts;
        m.state = OutboxState::Failed;
        m.finished = now;
        m.reason = "configuration error, not tried again: " + delivery->reason;
        break;
      case DeliveryOutcome::Failed:
        ++m.attempts;
        m.reason = delivery->reason;
        // Giving up is measured from creation, not from the number of tries.
        if (now - m.created >= kGiveUpAfter) {
          m.state = OutboxState::Failed;
          m.finished = now;
        } else {
          // Capped at the deadline, so the last retry falls at created plus kGiveUpAfter, where
          // the check above gives up. Example: the second failure waits now+300 unless the
          // deadline comes first.
          m.next_attempt = std::min(now + retry_delay(m.attempts), m.created + kGiveUpAfter);
        }
        break;
    }
    if (store::StoreStatus settled = store.settle_outbox(m, claimer); !settled.ok())
      return {std::move(out.value), settled.error};
    if (m.state == OutboxState::Delivered)
      ++out.value.delivered;
    else if (m.state == OutboxState::Failed)
      ++out.value.given_up;
    else
      ++out.value.waiting;
    out.value.attempts.push_back({m, *delivery});
  }
  return out;
}

// Alert states must be updated before notices are queued. A send error still returns the queued
// notices and the partial send report.
store::StoreResult<NotifyReport> notify_alerts(store::Store& store, const Channels& channels,
                                               std::int64_t now, const SendOptions& options) {
  store::StoreResult<NotifyReport> out;
  if (store::StoreStatus updated = update_alert_states(store, now); !updated.ok()) return {{}, updated.error};
  auto queued = queue_notices(store, now, channels.remind_after, [&](const std::vector<Notice>& notices) {
    return digest_messages(channels.channels, notices, now);
  });
  if (!queued.ok()) return {{}, queued.error};
  out.value.queued = std::move(queued.value);
  SendOptions due = options;
  due.due_only = true;
  auto sent = send_outbox(store, channels, due);
  out.value.sent = std::move(sent.value);
  out.error = sent.error;
  return out;
}

// The outbox list's state words; the return after the switch covers values outside the three
// states.
Utf8 outbox_state_text(OutboxState state) {
  switch (state) {
    case OutboxState::Pending:
      return "待发送";
    case OutboxState::Delivered:
      return "已送达";
    case OutboxState::Failed:
      return "未送达";
  }
  return "待发送";
}

}  // namespace tessaly::monitor
