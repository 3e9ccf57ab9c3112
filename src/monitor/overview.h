#pragma once
// The monitoring's table as texts, for the window and the command line: one row per domain with
// the newest values of each domain tool, the change since the previous run and the domain's
// alerts; the filter; the two exports (CSV in UTF-8 with a header, and the program's GBK text);
// and one stored result as a line of text. Plain C++; GBK texts as everywhere in the core.
#include <cstdint>
#include <vector>

#include "core/text/text.h"
#include "monitor/alerts.h"
#include "monitor/monitor.h"

namespace tessaly::monitor {

struct OverviewRow {
  Text domain;
  // The newest inclusion counts with values ("" when none), and the change of the total since
  // the previous run ("+12", "-500", "0"; "" without two runs).
  Text total, day, week, links, change;
  // The newest access check: "正常", "无法访问", "频率受限" ("" when never checked), and the
  // newest title read.
  Text reachable, title;
  Text ip;
  Text expires;  // "2030-04-05" when the whois date reads as one, else as the page showed it
  Text checked;  // the time of the domain's newest result ("2024-10-04 09:30", local time)
  std::vector<Alert> alerts;
};

// The rows of the domains, each with its alerts (the alerts of items that are no domain of
// these rows, such as keywords, are in no row).
std::vector<OverviewRow> overview_rows(const std::vector<DomainRow>& rows, const std::vector<Alert>& alerts);

// What the window's filters keep: `text` (GBK, "" for any) found in a row's domain, title or IP
// (in an alert's item), ASCII letters without case; and every row, the rows with an alert, or
// the rows with an alert of one rule (alerts: every alert, or those of the rule).
struct OverviewFilter {
  enum class Alerts { All, Any, Rule };
  Text text;
  Alerts alerts = Alerts::All;
  store::AlertKind rule = store::AlertKind::InclusionDrop;
};
bool row_passes(const OverviewRow& row, const OverviewFilter& filter);
bool alert_passes(const Alert& alert, const OverviewFilter& filter);

// The alerts of a row as the window's column shows them ("收录下降，标题变化").
Text alert_titles(const OverviewRow& row);

// CSV in UTF-8 with a header line: domain,total,day,week,links,change,reachable,title,ip,
// expires,alerts,checked; lines end in CR LF.
Utf8 overview_csv(const std::vector<OverviewRow>& rows);
// The program's text file (GBK, CR LF): one line per row, numbered from 1, like
// "1---域名：a.com---总收录：1234---24小时收录：5---...".
Text overview_text(const std::vector<OverviewRow>& rows);

// A time as "2024-10-04 09:30" in local time, and as "2024-10-04T01:30:00Z".
Text local_time_text(std::int64_t at);
Text iso_time_text(std::int64_t at);

// One stored result as a line (GBK) without its time and tool: its outcome and values, for
// instance "总收录 1234，24小时 5，一周 12，反链 890" or "查询失败（HTTP 503）".
Text result_text(const store::ItemResult& result);

}  // namespace tessaly::monitor
