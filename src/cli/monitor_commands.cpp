// The monitoring on the command line, over the results store the network commands record into:
// the alerts (for cron to mail: exit status 3 when there are any, 4 when the store holds no
// fresh data, so that a stopped schedule is never taken for an all-clear; acknowledging and
// silencing them; sending them to the alert channels), the channels and their outbox, an item's
// history,
// and pruning old results.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "cli/command.h"
#include "core/text/charset.h"
#include "monitor/alert_states.h"
#include "monitor/alerts.h"
#include "monitor/monitor.h"
#include "monitor/notify.h"
#include "monitor/overview.h"

namespace tessaly::cli {
namespace {

// Exit statuses of the alerts command, set in run_alerts: a store with no fresh data gives 4 even
// when alerts were found, so 4 wins over 3.
constexpr int kAlertsFound = 3;
constexpr int kNoFreshData = 4;
// Exit status of history when none of the tools holds a result for the item.
constexpr int kNoRecords = 1;
// Seconds in a day; the days of --since, --max-age, --silence and --older-than are multiplied by
// it.
constexpr std::int64_t kDay = 86'400;

const Option kDbOption{"db", "URL", "the results store (default: database.conf, else results.db)"};
const Option kChannelsOption{"channels", "FILE",
                             "the alert channels (default: channels.conf in the program folder)"};
const Option kSinceOption{"since", "AGE", "only what came in the last AGE: 1d, 12h, 30m, 2w (default: all)"};
const Option kMaxAgeOption{
    "max-age", "AGE", "exit status 4 when the newest result is older than AGE (default 36h; 0: any age)"};
constexpr std::int64_t kDefaultMaxAge = monitor::kStaleAfterSeconds;  // as the window warns

// An option's AGE in seconds (a number alone counts days); `fallback` without the option.
std::int64_t age_seconds(const Args& args, const char* option, std::int64_t fallback) {
  if (!args.has(option)) return fallback;
  const std::string text = args.value(option);
  static const std::pair<char, std::int64_t> kUnits[] = {
      {'s', 1}, {'m', 60}, {'h', 3600}, {'d', kDay}, {'w', 7 * kDay}};
  std::string digits = text;
  // A bare number keeps the day unit: "3" gives 3 * 86,400 = 259,200 seconds.
  std::int64_t unit = kDay;
  if (!digits.empty()) {
    // Only the last character is looked up as a unit: "12h" leaves the digits "12" and the unit
    // 3600, so 43,200 seconds.
    auto found = std::find_if(std::begin(kUnits), std::end(kUnits),
                              [&](const auto& u) { return u.first == digits.back(); });
    if (found != std::end(kUnits)) {
      unit = found->second;
      digits.pop_back();
    }
  }
  // Refused are an empty text, a unit alone such as "h" (nothing left after the unit is taken
  // off), a sign, a fraction and more than nine digits; nine digits keep the product inside int64,
  // since 999,999,999 weeks is about 6 * 10^14 seconds.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw UsageError(std::string("--") + option + " takes an age such as 1d, 12h, 30m or 2w, not \"" + text +
                     "\"");
  return std::stoll(digits) * unit;
}

// --since as a time: AGE before now; 0 without the option.
std::int64_t since_time(const Args& args, std::int64_t now) {
  // Without --since the time is 0, so nothing is left out; with --since 1d and now at 1,000,000 it
  // is 913,600.
  return args.has("since") ? now - age_seconds(args, "since", 0) : 0;
}

// An age as a person reads it: "3 days", "5 hours", "12 minutes".
std::string age_text(std::int64_t seconds) {
  // Whole units, rounded down: 172,800 seconds is "2 days", 172,799 is "47 hours", 7,199 is "119
  // minutes"; a negative age shows as 0 minutes.
  if (seconds >= 2 * kDay) return std::to_string(seconds / kDay) + " days";
  if (seconds >= 2 * 3600) return std::to_string(seconds / 3600) + " hours";
  return std::to_string(std::max<std::int64_t>(seconds, 0) / 60) + " minutes";
}

// The store, opened; a store that cannot be opened fails the command (exit status 1).
store::Store& opened_store(Context& c) {
  // c.store is the service the network commands record through; the reference returned stays valid
  // while that service keeps the store open.
  auto opened = c.store->store();
  if (!opened.ok()) throw std::runtime_error(gbk("cannot open the results store: " + opened.error));
  return *opened.value;  // the service keeps it open
}

// The store for a command that only reads it, opened read-only: a store in a folder this user
// cannot write (another user's, a read-only disk) can still be read.
std::unique_ptr<store::Store> read_only_store(Context& c) {
  // Opened from the --db value directly rather than through c.store, so the caller owns this store
  // and it closes when the pointer goes.
  auto opened = store::open_store(c.args.value("db"), {.read_only = true});
  if (!opened.ok()) throw std::runtime_error(gbk("cannot open the results store: " + opened.error));
  return std::move(opened.value);
}

// Unwraps a store read; a failure becomes a runtime_error, the same exit status 1 as a store that
// cannot be opened.
template <typename T>
T checked(store::StoreResult<T> result) {
  if (!result.ok()) throw std::runtime_error(gbk("cannot read the results store: " + result.error));
  return std::move(result.value);
}

// The alert channels; a file that cannot be used is bad usage (exit status 2), named with why.
monitor::Channels channels_of(const Args& args) {
  // channels_path picks the file from --channels or its default; a bad file comes back with its
  // reason in channels.error, which is shown as the usage error.
  monitor::Channels channels = monitor::read_channels(monitor::channels_path(args.value("channels")));
  if (!channels.ok()) throw UsageError(channels.error);
  return channels;
}

// What one attempt of the outbox came to, as a line on standard error.
void tell_attempt(const monitor::SendAttempt& attempt) {
  const store::OutboxMessage& m = attempt.message;
  // Delivered, Failed and any other state make three kinds of line; a message still pending shows
  // why this attempt failed and when the next one is due.
  std::string line = "tessaly-cli: " + m.channel + ": ";
  if (m.state == store::OutboxState::Delivered)
    line += "delivered";
  else if (m.state == store::OutboxState::Failed)
    line += "未送达: " + m.reason;
  else
    line += attempt.delivery.reason + "; tried again at " + utf8(monitor::local_time_text(m.next_attempt));
  std::fprintf(stderr, "%s\n", line.c_str());
}

// Sends the outbox through monitor::send_outbox and tells every attempt on standard error before
// the status is returned, so deliveries are reported even when writing the store afterwards
// failed; the report is filled in either case.
store::StoreStatus send_due(store::Store& store, const monitor::Channels& channels, bool due_only,
                            monitor::SendReport& report) {
  monitor::SendOptions options;
  options.due_only = due_only;
  auto sent = monitor::send_outbox(store, channels, options);
  report = std::move(sent.value);
  for (const monitor::SendAttempt& attempt : report.attempts) tell_attempt(attempt);
  return {sent.error};
}

void run_acknowledge(Context& c, store::Store& store, std::int64_t now) {
  // The item is taken into the store's encoding with gbk, as every text handed to the monitor
  // functions, and brought back with utf8 for the message.
  const Text item = gbk(c.args.value("ack"));
  std::optional<store::AlertKind> rule;
  if (c.args.has("rule")) {
    // A rule key alert_from_key does not know is refused with the list of keys; without --rule
    // every rule's alerts of the item are acknowledged.
    rule = store::alert_from_key(c.args.value("rule"));
    if (!rule)
      throw UsageError(
          "--rule takes inclusion_drop, day_zero, title_changed, unreachable, expiry or newly_censored");
  }
  // The alert states are brought up to now first, so acknowledge_alerts works on the alerts as
  // they stand at this moment; a failure here counts as a read failure.
  if (store::StoreStatus updated = monitor::update_alert_states(store, now); !updated.ok())
    throw std::runtime_error(gbk("cannot read the results store: " + updated.error));
  // The count can be 0 when the item has no open alert; that is reported, not treated as an error.
  const int count = checked(monitor::acknowledge_alerts(store, item, rule, monitor::user_name(), now));
  c.out.message("acknowledged " + std::to_string(count) + " alert" + (count == 1 ? "" : "s") + " of " +
                utf8(item));
  c.out.flush();
}

void run_silence(Context& c, store::Store& store, std::int64_t now) {
  const Text item = gbk(c.args.value("silence"));
  // 0 to 3650 days, default 7; 0 ends a silence, as the message below says.
  const long long days = c.args.number("days", 7, 0, 3650);
  if (store::StoreStatus done =
          monitor::silence_item(store, item, static_cast<int>(days), monitor::user_name(), now);
      !done.ok())
    throw std::runtime_error(gbk("cannot write the results store: " + done.error));
  // With --days 7 the end shown is now + 604,800 seconds, in local time.
  c.out.message(days == 0 ? "the alerts of " + utf8(item) + " are sent again"
                          : "the alerts of " + utf8(item) + " are silenced until " +
                                utf8(monitor::local_time_text(now + days * kDay)));
  c.out.flush();
}

void run_alerts(Context& c) {
  const std::int64_t now = store::now_seconds();
  const std::int64_t since = since_time(c.args, now);
  const std::int64_t max_age = age_seconds(c.args, "max-age", kDefaultMaxAge);
  // The combinations are checked before the channels or the store are opened, so a misused command
  // fails as bad usage and touches nothing.
  if (c.args.has("ack") && c.args.has("silence")) throw UsageError("--ack and --silence go one at a time");
  if (c.args.has("rule") && !c.args.has("ack")) throw UsageError("--rule goes with --ack");
  if (c.args.has("days") && !c.args.has("silence")) throw UsageError("--days goes with --silence");
  const bool notify = c.args.has("notify");
  // A channels file that cannot be used is refused before anything is evaluated.
  const monitor::Channels channels = notify ? channels_of(c.args) : monitor::Channels{};
  store::Store& store = opened_store(c);
  // --ack and --silence end here: they write their own message and leave the exit status at its
  // default and the channels unused.
  if (c.args.has("ack")) return run_acknowledge(c, store, now);
  if (c.args.has("silence")) return run_silence(c, store, now);
  // The newest result is read before the alerts are evaluated; its id 0 below means the store
  // holds no result at all.
  const store::NewestResult newest = checked(store.newest());
  const std::vector<monitor::Alert> alerts = checked(monitor::find_alerts(store, now, since));
  c.out.set_columns({"time", "item", "rule", "title", "detail"});
  // Static, so the colon is converted once per process.
  static const Text colon = gbk("：");
  for (const monitor::Alert& a : alerts) {
    const Text& title = monitor::alert_title(a.rule);
    // Text output gets one readable line per alert; the other formats get the cells, with the ISO
    // time and the rule's key beside its title.
    c.out.row(monitor::local_time_text(a.at) + "  " + a.item + "  " + title + colon + a.detail,
              {monitor::iso_time_text(a.at), a.item, Text(store::alert_key(a.rule)), title, a.detail});
  }
  c.out.flush();
  // c.items is the number of alerts listed, whatever the exit status turns out to be.
  c.items = static_cast<long long>(alerts.size());
  // No alerts from no data is no all-clear: say so whatever standard error is.
  if (newest.id == 0) {
    std::fprintf(stderr, "tessaly-cli: no fresh data: the results store (%s) holds no results\n",
                 store.location().c_str());
    c.status = kNoFreshData;
  } else if (max_age > 0 && newest.at < now - max_age) {
    std::fprintf(stderr,
                 "tessaly-cli: no fresh data: the newest result in the results store (%s) is from %s, %s "
                 "ago, older than %s\n",
                 store.location().c_str(), utf8(monitor::local_time_text(newest.at)).c_str(),
                 age_text(now - newest.at).c_str(), age_text(max_age).c_str());
    c.status = kNoFreshData;
  } else if (alerts.empty()) {
    note("no alerts");
  } else {
    c.status = kAlertsFound;
  }
  if (!notify) return;
  // Notification comes after the listing and the status; its attempts are told before its error is
  // checked, and a store error then fails the command whatever status was set above.
  auto notified = monitor::notify_alerts(store, channels, now);
  for (const monitor::SendAttempt& attempt : notified.value.sent.attempts) tell_attempt(attempt);
  if (!notified.ok()) throw std::runtime_error(gbk("cannot write the results store: " + notified.error));
  const monitor::SendReport& report = notified.value.sent;
  note(std::to_string(notified.value.queued.size()) + " alert notices queued; " +
       std::to_string(report.delivered) + " messages delivered, " + std::to_string(report.waiting) +
       " waiting, " + std::to_string(report.given_up) + " not delivered");
}

// tessaly-cli notify test [NAME] | send | list
void run_notify(Context& c) {
  // The input words: the first is the action; no words at all fall through to the usage error
  // below.
  const std::vector<std::string>& words = c.args.inputs();
  const std::string action = words.empty() ? "" : words.front();
  const std::int64_t now = store::now_seconds();
  if (action == "test") {
    if (words.size() > 2) throw UsageError("notify test takes one channel name at most");
    const monitor::Channels channels = channels_of(c.args);
    std::vector<monitor::Channel> chosen = channels.channels;
    // A named channel replaces the whole list with that one; an unknown name is refused together
    // with the file it was looked for in.
    if (words.size() == 2) {
      const monitor::Channel* one = channels.find(words[1]);
      if (!one)
        throw UsageError("no channel named " + words[1] + " in " +
                         monitor::channels_path(c.args.value("channels")));
      chosen = {*one};
    }
    if (chosen.empty())
      throw UsageError(monitor::channels_path(c.args.value("channels")) + " names no channel");
    c.out.set_columns({"channel", "type", "result"});
    bool all = true;
    for (const monitor::Channel& channel : chosen) {
      // c.job.checkpoint() is called before each channel's test message.
      c.job.checkpoint();
      const monitor::Delivery d = monitor::send_test(channel, now);
      const bool delivered = d.outcome == monitor::DeliveryOutcome::Delivered;
      // Every chosen channel is tried; status 1 when any of their tests was not delivered.
      all = all && delivered;
      const Text result = gbk(delivered ? "delivered" : d.reason);
      c.out.row(gbk(channel.name) + "  " + result,
                {gbk(channel.name), Text(monitor::channel_type_key(channel.type)), result});
      c.out.flush();
    }
    c.items = static_cast<long long>(chosen.size());
    if (!all) c.status = 1;
    return;
  }
  // Apart from test, exactly one word is accepted: send or list.
  if (words.size() != 1 || (action != "send" && action != "list"))
    throw UsageError("takes test [NAME], send or list");
  if (action == "send") {
    const monitor::Channels channels = channels_of(c.args);
    store::Store& store = opened_store(c);
    monitor::SendReport report;
    // due_only false: every pending message is sent now, not only those whose next attempt has
    // come.
    if (store::StoreStatus sent = send_due(store, channels, false, report); !sent.ok())
      throw std::runtime_error(gbk("cannot write the results store: " + sent.error));
    c.out.message(std::to_string(report.delivered) + " delivered, " + std::to_string(report.waiting) +
                  " waiting, " + std::to_string(report.given_up) + " not delivered");
    c.out.flush();
    // Status 1 when a message is left waiting or given up, so a cron job sees an incomplete
    // delivery.
    if (report.waiting + report.given_up > 0) c.status = 1;
    return;
  }
  // The outbox is read through the store service that also writes, unlike history's read-only
  // store; the call passes 500.
  const std::vector<store::OutboxMessage> messages = checked(opened_store(c).outbox(500));
  c.out.set_columns({"id", "created", "channel", "kind", "state", "attempts", "next_attempt", "finished",
                     "reason", "title"});
  for (const store::OutboxMessage& m : messages) {
    const bool pending = m.state == store::OutboxState::Pending;
    // The time column of the text line: the next attempt, with a prefix, for a pending message,
    // the finish time for a finished one, else empty; the data cells keep next_attempt and
    // finished apart.
    Text when = pending      ? gbk("下次 ") + monitor::local_time_text(m.next_attempt)
                : m.finished ? monitor::local_time_text(*m.finished)
                             : Text();
    Text text = to_text(m.id) + "  " + monitor::local_time_text(m.created) + "  " + gbk(m.channel) + "  " +
                gbk(monitor::outbox_state_text(m.state)) + "  " + when + "  " + gbk(m.title);
    if (!m.reason.empty()) text += gbk("  （" + m.reason + "）");
    c.out.row(text, {to_text(m.id), monitor::iso_time_text(m.created), gbk(m.channel), m.kind,
                     Text(store::outbox_state_key(m.state)), to_text(m.attempts),
                     pending ? monitor::iso_time_text(m.next_attempt) : Text(),
                     m.finished ? monitor::iso_time_text(*m.finished) : Text(), gbk(m.reason), gbk(m.title)});
  }
  c.out.flush();
  c.items = static_cast<long long>(messages.size());
  if (messages.empty()) note("the outbox is empty");
}

void run_history(Context& c) {
  // Exactly one input word; a domain, a keyword or a URL all count as one item.
  if (c.args.inputs().size() != 1) throw UsageError("takes one domain or keyword");
  // Blanks around the input are trimmed and any trailing CR or LF removed, so a line pasted with
  // its line end still matches.
  Text item = trim_both(decode_input(c.args.inputs().front()));
  while (!item.empty() && (item.back() == '\n' || item.back() == '\r')) item.pop_back();
  if (item.empty()) throw UsageError("takes one domain or keyword, not an empty one");
  const std::int64_t since = since_time(c.args, store::now_seconds());
  // Read-only, so history works on a store this user cannot write.
  const std::unique_ptr<store::Store> store = read_only_store(c);
  std::vector<store::ItemResult> results;
  // Each of the seven tools is asked for the item's results from since on, and they are appended
  // into one list.
  for (store::Tool tool : {store::Tool::Inclusion, store::Tool::Banned, store::Tool::Access,
                           store::Tool::Whois, store::Tool::Ip, store::Tool::Rank, store::Tool::Push}) {
    std::vector<store::ItemResult> found = checked(store->history(tool, item, since));
    results.insert(results.end(), found.begin(), found.end());
  }
  // Oldest first, ties by id: two results at time 100 with ids 7 and 3 come out 3, then 7.
  std::stable_sort(results.begin(), results.end(),
                   [](const store::ItemResult& a, const store::ItemResult& b) {
                     return a.at != b.at ? a.at < b.at : a.id < b.id;
                   });
  c.out.set_columns({"time", "tool", "status", "total", "day", "week", "links", "reachable", "title",
                     "registrar", "created", "updated", "expires", "ip", "censored", "rank_rows", "detail"});
  // An absent value gives an empty cell, not 0 or "no".
  auto number = [](const std::optional<std::int64_t>& n) { return n ? to_text(*n) : Text(); };
  auto flag = [](const std::optional<bool>& b) { return b ? Text(*b ? "yes" : "no") : Text(); };
  for (const store::ItemResult& r : results) {
    const Text tool(store::tool_key(r.tool));
    c.out.row(monitor::local_time_text(r.at) + "  " + tool + "  " + monitor::result_text(r),
              {monitor::iso_time_text(r.at), tool, status_word(r.outcome), number(r.total), number(r.day),
               number(r.week), number(r.links), flag(r.reachable), r.title, r.registrar, r.created, r.updated,
               r.expires, r.ip, flag(r.censored), number(r.rank_rows), gbk(r.detail)});
  }
  c.out.flush();
  c.items = static_cast<long long>(results.size());
  // No result at all exits 1, with the store named; " in that time" is added only when --since was
  // given.
  if (results.empty()) {
    std::fprintf(stderr, "tessaly-cli: no records of %s%s in the results store (%s)\n", utf8(item).c_str(),
                 since ? " in that time" : "", store->location().c_str());
    c.status = kNoRecords;
  }
}

void run_prune(Context& c) {
  // --older-than is required; the default 0 of the number read below is never used.
  if (!c.args.has("older-than")) throw UsageError("needs --older-than DAYS");
  // 0 to 1,000,000 days; 0 puts the cutoff at now.
  const long long days = c.args.number("older-than", 0, 0, 1'000'000);
  const store::PruneCounts removed =
      checked(opened_store(c).prune(store::now_seconds() - static_cast<std::int64_t>(days) * kDay));
  c.out.set_columns({"results", "runs"});
  c.out.row("removed " + std::to_string(removed.results) + " results and " + std::to_string(removed.runs) +
                " runs older than " + std::to_string(days) + " days",
            {to_text(removed.results), to_text(removed.runs)});
  c.out.flush();
}

}  // namespace

void add_monitor_commands(std::vector<Command>& commands) {
  const char* group = "Monitoring (the results the network commands record)";
  // The alerts command; the combinations of --ack, --rule, --silence and --days are checked in
  // run_alerts, not by this list.
  commands.push_back(
      {"alerts",
       group,
       "the open alerts of the recorded results (exit status 3 when there are any, 4 when no fresh data)",
       {kSinceOption,
        kMaxAgeOption,
        {"notify", nullptr, "also send the new alerts to the alert channels (and what waits in the outbox)"},
        kChannelsOption,
        {"ack", "ITEM", "acknowledge the open alerts of ITEM (as this user)"},
        {"rule", "RULE", "with --ack: only the alerts of this rule (inclusion_drop, title_changed...)"},
        {"silence", "ITEM", "send no alerts of ITEM for --days days (0 ends a silence)"},
        {"days", "N", "with --silence: how many days (default 7)"},
        kDbOption},
       run_alerts,
       false,
       false});
  // notify takes its action as input words, so its usage string is given last.
  commands.push_back(
      {"notify",
       group,
       "the alert channels: test [NAME] sends a test message, send sends every pending message "
       "now, list shows the outbox",
       {kChannelsOption, kDbOption},
       run_notify,
       false,
       false,
       "test [NAME] | send | list"});
  // history takes its item as the one input word.
  commands.push_back({"history",
                      group,
                      "every recorded result of one domain, keyword or URL, oldest first (exit "
                      "status 1 when there is none)",
                      {kSinceOption, kDbOption},
                      run_history,
                      false,
                      false,
                      "DOMAIN"});
  // prune takes no input words, only --older-than and --db.
  commands.push_back({"prune",
                      group,
                      "remove the results older than DAYS days (and runs left without results)",
                      {{"older-than", "DAYS", "the age in days of the results to remove"}, kDbOption},
                      run_prune,
                      false,
                      false});
}

}  // namespace tessaly::cli
