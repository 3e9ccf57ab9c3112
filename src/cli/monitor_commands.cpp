// The monitoring on the command line, over the results store the network commands record into:
// the alerts (for cron to mail: exit status 3 when there are any), an item's history, and
// pruning old results.
#include <algorithm>
#include <stdexcept>

#include "cli/command.h"
#include "core/text/charset.h"
#include "monitor/alerts.h"
#include "monitor/overview.h"

namespace tessaly::cli {
namespace {

constexpr int kAlertsFound = 3;
constexpr std::int64_t kDay = 86'400;

const Option kDbOption{"db", "URL", "the results store (default: database.conf, else results.db)"};
const Option kSinceOption{"since", "AGE", "only what came in the last AGE: 1d, 12h, 30m, 2w (default: all)"};

// --since as a time: AGE before now (a number alone counts days); 0 without the option.
std::int64_t since_time(const Args& args, std::int64_t now) {
  if (!args.has("since")) return 0;
  const std::string text = args.value("since");
  static const std::pair<char, std::int64_t> kUnits[] = {
      {'s', 1}, {'m', 60}, {'h', 3600}, {'d', kDay}, {'w', 7 * kDay}};
  std::string digits = text;
  std::int64_t unit = kDay;
  if (!digits.empty()) {
    auto found = std::find_if(std::begin(kUnits), std::end(kUnits),
                              [&](const auto& u) { return u.first == digits.back(); });
    if (found != std::end(kUnits)) {
      unit = found->second;
      digits.pop_back();
    }
  }
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw UsageError("--since takes an age such as 1d, 12h, 30m or 2w, not \"" + text + "\"");
  return now - std::stoll(digits) * unit;
}

// The store, opened; a store that cannot be opened fails the command (exit status 1).
store::Store& opened_store(Context& c) {
  auto opened = c.store->store();
  if (!opened.ok()) throw std::runtime_error(gbk("cannot open the results store: " + opened.error));
  return *opened.value;  // the service keeps it open
}

// The store for a command that only reads it, opened read-only: a store in a folder this user
// cannot write (another user's, a read-only disk) can still be read.
std::unique_ptr<store::Store> read_only_store(Context& c) {
  auto opened = store::open_store(c.args.value("db"), {.read_only = true});
  if (!opened.ok()) throw std::runtime_error(gbk("cannot open the results store: " + opened.error));
  return std::move(opened.value);
}

template <typename T>
T checked(store::StoreResult<T> result) {
  if (!result.ok()) throw std::runtime_error(gbk("cannot read the results store: " + result.error));
  return std::move(result.value);
}

void run_alerts(Context& c) {
  const std::int64_t now = store::now_seconds();
  const std::int64_t since = since_time(c.args, now);
  const std::vector<monitor::Alert> alerts = checked(monitor::find_alerts(*read_only_store(c), now, since));
  c.out.set_columns({"time", "item", "rule", "title", "detail"});
  static const Text colon = gbk("：");
  for (const monitor::Alert& a : alerts) {
    const Text& title = monitor::alert_title(a.rule);
    c.out.row(monitor::local_time_text(a.at) + "  " + a.item + "  " + title + colon + a.detail,
              {monitor::iso_time_text(a.at), a.item, Text(store::alert_key(a.rule)), title, a.detail});
  }
  c.out.flush();
  c.items = static_cast<long long>(alerts.size());
  if (alerts.empty())
    note("no alerts");
  else
    c.status = kAlertsFound;
}

void run_history(Context& c) {
  if (c.args.inputs().size() != 1) throw UsageError("takes one domain or keyword");
  Text item = trim_both(decode_input(c.args.inputs().front()));
  while (!item.empty() && (item.back() == '\n' || item.back() == '\r')) item.pop_back();
  if (item.empty()) throw UsageError("takes one domain or keyword, not an empty one");
  const std::int64_t since = since_time(c.args, store::now_seconds());
  const std::unique_ptr<store::Store> store = read_only_store(c);
  std::vector<store::ItemResult> results;
  for (store::Tool tool : {store::Tool::Inclusion, store::Tool::Banned, store::Tool::Access,
                           store::Tool::Whois, store::Tool::Ip, store::Tool::Rank, store::Tool::Push}) {
    std::vector<store::ItemResult> found = checked(store->history(tool, item, since));
    results.insert(results.end(), found.begin(), found.end());
  }
  std::stable_sort(results.begin(), results.end(),
                   [](const store::ItemResult& a, const store::ItemResult& b) {
                     return a.at != b.at ? a.at < b.at : a.id < b.id;
                   });
  c.out.set_columns({"time", "tool", "status", "total", "day", "week", "links", "reachable", "title",
                     "registrar", "created", "updated", "expires", "ip", "censored", "rank_rows", "detail"});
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
  if (results.empty()) note("no results recorded for " + utf8(item));
}

void run_prune(Context& c) {
  if (!c.args.has("older-than")) throw UsageError("needs --older-than DAYS");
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
  commands.push_back({"alerts",
                      group,
                      "the alerts of the recorded results (exit status 3 when there are any)",
                      {kSinceOption, kDbOption},
                      run_alerts,
                      false,
                      false});
  commands.push_back({"history",
                      group,
                      "every recorded result of one domain, keyword or URL, oldest first",
                      {kSinceOption, kDbOption},
                      run_history,
                      false,
                      false,
                      "DOMAIN"});
  commands.push_back({"prune",
                      group,
                      "remove the results older than DAYS days (and runs left without results)",
                      {{"older-than", "DAYS", "the age in days of the results to remove"}, kDbOption},
                      run_prune,
                      false,
                      false});
}

}  // namespace tessaly::cli
