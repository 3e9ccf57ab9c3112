#pragma once
// Telling people of alerts: the digest each channel gets per evaluation, its delivery, and the
// outbox that keeps every message until a channel took it.
//
// The digest: "站群监控：N条新提醒" with the time, then a line per alert ("a.com 收录降为0（上次
// 1,234）"), reminders of alerts still open and alerts that cleared ("已恢复"), cut to the
// channel's size limit with a last line "…另有K条"; a webhook gets a JSON document with every
// alert as an object instead.
//
// Delivered means the service said so: WeCom and DingTalk answer errcode 0, Feishu code 0, the
// mail server 250 to the end of the data, a webhook any 2xx. An HTTP 200 with another code is a
// failure showing the code. A failed message is tried again after about 1, 5, 15 and 60 minutes,
// then hourly; 24 hours after it was made it is given up ("未送达"). A robot's rate limit (20
// messages a minute; WeCom 45009, DingTalk 130101, Feishu 11232, HTTP 429) makes it wait, never
// drops it; a configuration error (bad signature, unknown key or token) is given up at once
// with the service's words, since trying again cannot mend it.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/store/store.h"
#include "monitor/alert_states.h"
#include "monitor/channels.h"

namespace tessaly::monitor {

// The largest text (UTF-8 bytes) each kind of channel takes in one message.
std::size_t message_limit(ChannelType type);

// One notice as a digest line (UTF-8, no line break).
Utf8 notice_line(const Notice& notice, std::int64_t now);
struct Digest {
  Utf8 title;  // "站群监控：3条新提醒，1条已恢复 2026-12-13 07:00"
  Utf8 text;   // the title, then the lines, cut to `limit` bytes
  int alerts = 0;
};
Digest compose_digest(const std::vector<Notice>& notices, std::int64_t now, std::size_t limit);
// The webhook's JSON document: {"title", "time", "alerts": [{"item", "rule", "title", "notice",
// "before", "after", "detail", "opened", "seen"}, ...]}.
Utf8 webhook_document(const std::vector<Notice>& notices, std::int64_t now);
// One outbox message per channel for the notices.
std::vector<store::OutboxMessage> digest_messages(const std::vector<Channel>& channels,
                                                  const std::vector<Notice>& notices, std::int64_t now);

// --- delivery ---
enum class DeliveryOutcome { Delivered, Failed, RateLimited, Misconfigured };
struct Delivery {
  DeliveryOutcome outcome = DeliveryOutcome::Failed;
  Utf8 reason;  // why it was not delivered (English, with the service's code and words)
};

// The HTTP request a robot or webhook message is: URL (a DingTalk one signed with timestamp and
// sign), JSON body (Feishu's signed inside), header lines. `now_ms`: the signing time.
struct ChannelRequest {
  Utf8 url;
  Bytes body;
  Text headers;
};
ChannelRequest channel_request(const Channel& channel, const Utf8& text, std::int64_t now_ms);
// What a channel's answer means.
Delivery read_answer(ChannelType type, int status, const Bytes& body);

// Sends one message now, signed with the wall clock: a robot's or webhook's request through the
// request layer, an e-mail through SMTP. `body` is the text (the JSON document for a webhook),
// `title` the e-mail's subject.
Delivery deliver(const Channel& channel, const Utf8& title, const Utf8& body);
// The test message ("站群监控：测试消息" with the time), sent at once.
Delivery send_test(const Channel& channel, std::int64_t now);

// --- the outbox ---
// The wait before the next try after `attempts` failed ones: 1, 5, 15, 60 minutes, then hourly.
std::int64_t retry_delay(int attempts);
constexpr std::int64_t kGiveUpAfter = 24 * 3600;
constexpr int kRobotMessagesPerMinute = 20;

struct SendOptions {
  std::function<std::int64_t()> now;  // the clock of the outbox (tests simulate hours)
  bool due_only = true;               // false: every pending message now, back-off or not
  Utf8 claimer;                       // who holds the messages while sending ("" : host and process)
  std::int64_t lease = 600;           // how long a claim holds (a sender that died lets go after it)
  int batch = 100;                    // the most messages claimed at once
  // Sends a message; deliver() unless a test replaces it.
  std::function<Delivery(const Channel&, const Utf8& title, const Utf8& body)> send;
};
struct SendAttempt {
  store::OutboxMessage message;  // as settled
  Delivery delivery;
};
struct SendReport {
  std::vector<SendAttempt> attempts;
  int delivered = 0, waiting = 0, given_up = 0;
};
// Claims the outbox's messages that are due (or all pending ones), sends each to its channel and
// stores how it went. A message whose channel is not in `channels` waits and is tried again like
// a failed one.
store::StoreResult<SendReport> send_outbox(store::Store& store, const Channels& channels,
                                           const SendOptions& options);

// What a scheduled run, the window and `alerts --notify` do after the checks: the alert states
// brought up to date, the new alerts, reminders and recoveries queued as one digest per
// channel, and what the outbox holds that is due sent.
struct NotifyReport {
  std::vector<Notice> queued;
  SendReport sent;
};
store::StoreResult<NotifyReport> notify_alerts(store::Store& store, const Channels& channels,
                                               std::int64_t now, const SendOptions& options = {});

// An outbox state as the window and `notify list` show it: "待发送", "已送达", "未送达".
Utf8 outbox_state_text(store::OutboxState state);

}  // namespace tessaly::monitor
