/*
 * Turns each domain's newest stored results and its alerts into the monitoring table's display
 * rows, then filters and exports them. overview_rows groups the alerts by item and gives each row
 * those whose item is its domain. row_passes and alert_passes apply the window's filter.
 * export_fields fixes one column order that the UTF-8 CSV and the GBK text export both use. The
 * time and result formatters turn single stored values into the texts the rows and the command
 * line show.
 */
#include "monitor/overview.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "core/http/http.h"
#include "core/text/charset.h"
#include "core/text/dates.h"
#include "core/text/records.h"
#include "research/url_push.h"

namespace tessaly::monitor {

using store::ItemResult;
using store::LatestResults;

namespace {

// An unset count gives an empty cell, not "0", so a count never read stays visibly blank.
Text count_text(const std::optional<std::int64_t>& n) { return n ? to_text(*n) : Text(); }

// A rate-limited last check is shown as such and not as unreachable, since it says nothing about
// the site; otherwise is_unreachable picks between the two words.
Text access_text(const std::optional<ItemResult>& last) {
  if (!last) return {};
  if (last->outcome == store::Outcome::RateLimited) return rate_limited_text();
  return gbk(is_unreachable(*last) ? "无法访问" : "正常");
}

// iso_date gives an empty text for a date it cannot read, so such a whois date is kept as the page
// showed it.
Text expiry_text(const Text& expires) {
  Text iso = iso_date(expires);
  return iso.empty() ? expires : iso;
}

// The exports' fields of a row, in the order of their columns.
std::vector<Text> export_fields(const OverviewRow& r) {
  // This order must match the CSV header in overview_csv and the labels in overview_text; a new
  // field has to be added in all three places.
  return {r.domain,    r.total, r.day, r.week,    r.links,         r.change,
          r.reachable, r.title, r.ip,  r.expires, alert_titles(r), r.checked};
}

// The newest result of any of the row's tools.
std::int64_t newest_check(const DomainRow& row) {
  // 0 means no tool has a result; overview_rows then leaves the checked column empty.
  std::int64_t newest = 0;
  for (const LatestResults* latest : {&row.inclusion, &row.access, &row.whois, &row.ip, &row.rank})
    if (latest->last) newest = std::max(newest, latest->last->at);
  return newest;
}

}  // namespace

std::vector<OverviewRow> overview_rows(const std::vector<DomainRow>& rows, const std::vector<Alert>& alerts) {
  // Each domain's alerts are moved into its row, and alerts of items that match no row's domain
  // are left unused.
  std::map<Text, std::vector<Alert>> by_item;
  for (const Alert& a : alerts) by_item[a.item].push_back(a);
  std::vector<OverviewRow> out;
  out.reserve(rows.size());
  for (const DomainRow& row : rows) {
    OverviewRow o;
    o.domain = row.domain;
    if (const auto& c = row.inclusion.current) {
      o.total = count_text(c->total);
      o.day = count_text(c->day);
      o.week = count_text(c->week);
      o.links = count_text(c->links);
    }
    if (auto change = count_change(row.inclusion, &ItemResult::total))
      o.change = *change > 0 ? "+" + to_text(*change) : to_text(*change);
    o.reachable = access_text(row.access.last);
    if (row.access.current) o.title = row.access.current->title;
    if (row.ip.current) o.ip = row.ip.current->ip;
    if (row.whois.current) o.expires = expiry_text(row.whois.current->expires);
    if (std::int64_t at = newest_check(row)) o.checked = local_time_text(at);
    if (auto found = by_item.find(row.domain); found != by_item.end()) o.alerts = std::move(found->second);
    out.push_back(std::move(o));
  }
  return out;
}

bool row_passes(const OverviewRow& row, const OverviewFilter& filter) {
  using Alerts = OverviewFilter::Alerts;
  // Any keeps rows with at least one alert, Rule keeps rows with an alert of filter.rule, and All
  // passes both checks.
  if (filter.alerts == Alerts::Any && row.alerts.empty()) return false;
  if (filter.alerts == Alerts::Rule && std::none_of(row.alerts.begin(), row.alerts.end(),
                                                    [&](const Alert& a) { return a.rule == filter.rule; }))
    return false;
  // The text search runs only after the alert condition has passed; a row matches when the text is
  // in its domain, its title or its IP.
  if (filter.text.empty()) return true;
  for (const Text* field : {&row.domain, &row.title, &row.ip})
    if (find_text(*field, filter.text, 1, true) != kNotFound) return true;
  return false;
}

bool alert_passes(const Alert& alert, const OverviewFilter& filter) {
  // This is the single-alert counterpart of row_passes: the rule must match and the text is looked
  // for only in the alert's item.
  if (filter.alerts == OverviewFilter::Alerts::Rule && alert.rule != filter.rule) return false;
  return filter.text.empty() || find_text(alert.item, filter.text, 1, true) != kNotFound;
}

Text alert_titles(const OverviewRow& row) {
  static const Text comma = gbk("，");
  Text out;
  for (const Alert& a : row.alerts) {
    const Text& title = alert_title(a.rule);
    // A rule with several alerts on one row is named once, in the order its first alert comes.
    if (find_text(out, title) != kNotFound) continue;  // a rule named once
    out += (out.empty() ? "" : comma) + title;
  }
  return out;
}

Utf8 overview_csv(const std::vector<OverviewRow>& rows) {
  std::string out = "domain,total,day,week,links,change,reachable,title,ip,expires,alerts,checked\r\n";
  for (const OverviewRow& r : rows) {
    const std::vector<Text> fields = export_fields(r);
    // Fields are converted from GBK to UTF-8 before csv_field quotes them, and a comma goes before
    // every field but the first.
    for (size_t f = 0; f < fields.size(); ++f) out += (f ? "," : "") + csv_field(utf8(fields[f]));
    out += "\r\n";
  }
  return out;
}

Text overview_text(const std::vector<OverviewRow>& rows) {
  static const char* const labels[] = {"域名：",     "总收录：",   "24小时收录：", "一周收录：",
                                       "百度反链：", "收录变化：", "访问：",       "标题：",
                                       "IP：",       "到期：",     "报警：",       "最后检查："};
  Text out;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<Text> fields = export_fields(rows[i]);
    // Rows are numbered from 1, and each field follows as "---", its label, then its value.
    out += to_text(static_cast<long long>(i) + 1);
    for (size_t f = 0; f < fields.size(); ++f) out += "---" + gbk(labels[f]) + fields[f];
    out += "\r\n";
  }
  return out;
}

Text local_time_text(std::int64_t at) {
  const std::time_t t = static_cast<std::time_t>(at);
  std::tm tm{};
  // localtime_r uses the process's time zone, so the same result can show different times on
  // machines in other zones.
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

Text iso_time_text(std::int64_t at) {
  const std::time_t t = static_cast<std::time_t>(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  // gmtime_r gives UTC, so this text carries the Z suffix and, unlike local_time_text, does not
  // depend on the time zone.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

Text result_text(const ItemResult& r) {
  // A failed or rate-limited result shows the failure word, plus the stored detail in full-width
  // brackets when there is one, and none of its values.
  if (r.outcome == store::Outcome::Failed || r.outcome == store::Outcome::RateLimited) {
    Text text = failure_text(r.outcome);
    if (!r.detail.empty()) text += gbk("（" + r.detail + "）");
    return text;
  }
  TextList parts;
  // add drops a part whose value is empty, so an unset count leaves out its label as well.
  auto add = [&](const char* label, const Text& value) {
    if (!value.empty()) parts.push_back(gbk(label) + value);
  };
  switch (r.tool) {
    case store::Tool::Inclusion:
      add("总收录 ", count_text(r.total));
      add("24小时 ", count_text(r.day));
      add("一周 ", count_text(r.week));
      add("反链 ", count_text(r.links));
      break;
    case store::Tool::Access:
      // An unset reachable flag reads as unreachable.
      parts.push_back(gbk(r.reachable.value_or(false) ? "正常" : "无法访问"));
      add("标题 ", r.title);
      break;
    case store::Tool::Whois:
      if (r.outcome == store::Outcome::Empty) parts.push_back(gbk("未注册"));
      add("注册商 ", r.registrar);
      add("注册 ", r.created);
      add("更新 ", r.updated);
      add("到期 ", r.expires);
      break;
    case store::Tool::Ip:
      parts.push_back(r.ip.empty() ? gbk("没有IP") : r.ip);
      break;
    case store::Tool::Banned:
      parts.push_back(gbk(r.censored.value_or(false) ? "屏蔽" : "正常"));
      break;
    case store::Tool::Rank:
      // rank_rows unset counts as 0, so a rank result always shows a number.
      add("排名词 ", count_text(r.rank_rows.value_or(0)));
      break;
    case store::Tool::Push: {
      // Stored as the command line's word ("pushed"); shown as the push window says it.
      Text said = r.status;
      for (PushStatus s :
           {PushStatus::Pushed, PushStatus::NotSameSite, PushStatus::NotValid, PushStatus::QuotaUsedUp})
        if (r.status == push_status_key(s)) said = push_status_text(s);
      parts.push_back(said);
      break;
    }
  }
  return join_text(parts, gbk("，"));
}

}  // namespace tessaly::monitor
