/*
 * Runs the site-cluster monitoring window: a filterable domain list with the alerts below, and
 * tabs for one domain's charts and change timeline, the alert rules, the outbox, the schedule file
 * and the notification channels. Every read or write of the store or a file runs in a WorkerTask
 * whose result is posted back to the GUI thread and dropped once closing_ is set. refresh() builds
 * one Overview on a worker, show_overview() and fill_lists() put it into the controls, and shown_
 * and shown_alerts_ map list rows back to its rows. A timer polls the store's newest result and
 * refreshes when it changes; each change that succeeds ends in another refresh.
 */
#include "monitor/monitor_window.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QScatterSeries>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "core/jobs/job.h"
#include "core/store/store_service.h"
#include "core/text/files.h"
#include "core/text/records.h"
#include "gui/controls.h"
#include "gui/export_file.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/report_list.h"
#include "gui/store_messages.h"
#include "gui/worker_task.h"
#include "monitor/alert_states.h"
#include "monitor/alerts.h"
#include "monitor/channels.h"
#include "monitor/notify.h"
#include "monitor/overview.h"
#include "monitor/schedule.h"

namespace tessaly {

// Everything one refresh read, built on a worker and then only read on the GUI thread through
// overview_; cells and alert_cells line up index for index with rows and alerts, so filtering
// copies ready cells without converting text again.
struct MonitorWindow::Overview {
  std::vector<monitor::OverviewRow> rows;
  std::vector<std::vector<QString>> cells;  // the list's cells of each row
  std::vector<monitor::Alert> alerts;
  std::vector<std::vector<QString>> alert_cells;
  std::vector<store::AlertRule> rules;
  store::NewestResult newest;                        // what another process's recording changes
  std::vector<std::vector<QString>> outbox_cells;    // the outbox, newest first
  std::vector<std::vector<QString>> schedule_cells;  // a row per check of schedule.conf
  QString schedule_text;                             // the file as it is
  QString schedule_note;                             // its bad lines, or that there is none
  monitor::Channels channels;                        // channels.conf (its error when unreadable)
  QString error;         // the store could not be read: in Chinese, with the next step
  QString error_detail;  // the store's own words
};

// One domain's chart data, built on a worker by show_history; first_ms stays 0 when no check had a
// point to draw, and top_total and top_recent are the highest counts, which set the two value
// axes.
struct MonitorWindow::History {
  QString domain;
  QList<QPointF> total, day, week;  // x: milliseconds since 1970
  QList<QPointF> up, down;          // reachable at y = 1, unreachable at y = 0
  qint64 first_ms = 0, last_ms = 0;
  double top_total = 0, top_recent = 0;
  std::vector<std::vector<QString>> timeline;  // time, what changed
  QString error;
};

namespace {

// The domain list's columns.
enum Column {
  // The values are model column indexes: their order follows the columns given to make_report_list
  // and the cells row_cells returns, and moving header sections changes only where a column is
  // shown, not these indexes.
  kDomain,
  kTotal,
  kDay,
  kWeek,
  kLinks,
  kChange,
  kReachable,
  kTitle,
  kIp,
  kExpires,
  kAlerts,
  kChecked
};

// The rule boxes: the rule, what its value counts, and the value's range.
struct RuleLayout {
  // A maximum of 0 marks a rule without a value: the constructor gives it no spin box and
  // rules_in_boxes saves 0 for it.
  store::AlertKind kind;
  const char* prefix;  // before the value ("" for rules without one)
  const char* suffix;
  int minimum, maximum;
  const char* meaning;
};
// This order is the order of the rows on the rules tab and of the per-rule choices in the alert
// filter after its first two entries; fill_lists turns choice 2 into the first entry here, 3 into
// the second, and so on.
constexpr RuleLayout kRuleLayouts[] = {
    {store::AlertKind::InclusionDrop, "至少", "%", 1, 100, "总收录比上次下降这么多，或降到0"},
    {store::AlertKind::DayZero, "连续", "次", 1, 50, "24小时收录连续这么多次为0"},
    {store::AlertKind::TitleChanged, "", "", 0, 0, "网站标题和上次不一样（可能被黑或被劫持）"},
    {store::AlertKind::Unreachable, "连续", "次", 1, 50, "连续这么多次打不开或读不到标题"},
    {store::AlertKind::Expiry, "", "天内", 0, 3650, "域名在这么多天内到期（或已到期）"},
    {store::AlertKind::NewlyCensored, "", "", 0, 0, "上次正常的关键词这次被屏蔽"},
};

// The store and monitor texts are GBK bytes; this turns them into QString for the controls.
QString qtext(const Text& gbk_text) { return from_gbk(gbk_text); }

// The domain list's columns as the list shows them: the ones a user reads first come first, so
// that they are in view in a window 1280 px wide.
constexpr Column kShownOrder[] = {kDomain, kAlerts, kExpires, kChecked,   kTotal, kChange,
                                  kDay,    kWeek,   kLinks,   kReachable, kTitle, kIp};

// An age as a person says it: "刚刚", "12分钟前", "5小时前", "3天前".
QString age_text(std::int64_t seconds) {
  // Each unit is cut by integer division: 119 seconds is 刚刚, 7000 seconds 116分钟前, 7200 seconds
  // 2小时前, 172800 seconds 2天前.
  if (seconds < 120) return QStringLiteral("刚刚");
  if (seconds < 2 * 3600) return QStringLiteral("%1分钟前").arg(seconds / 60);
  if (seconds < 2 * 86'400) return QStringLiteral("%1小时前").arg(seconds / 3600);
  return QStringLiteral("%1天前").arg(seconds / 86'400);
}

// A time axis from the local midnight before `first_ms` to a midnight after `last_ms`, with its
// ticks a whole number of days apart: every label then names the day its tick stands on (ticks
// spread evenly over an uneven span would label 12-06, 12-07, 12-09...).
struct DayTicks {
  QDateTime from, to;
  int count = 2;
  QString format;
};
DayTicks day_ticks(qint64 first_ms, qint64 last_ms) {
  constexpr int kMostIntervals = 7;
  // Tick spacings in days, tried from the smallest: the first that covers the days in at most
  // kMostIntervals intervals wins, else the largest.
  static const int kSteps[] = {1, 2, 3, 7, 14, 28, 56, 91, 182, 364, 728};
  const QDate first_day = QDateTime::fromMSecsSinceEpoch(first_ms).date();
  // A last time before the first is taken as the first, so the span is never negative.
  const QDate last_day = QDateTime::fromMSecsSinceEpoch(std::max(first_ms, last_ms)).date();
  // Days are counted inclusively. Example: 12-01 to 12-10 is 10 days; step 1 would need 10
  // intervals, step 2 needs 5, so step 2 wins, and the axis runs from 12-01 00:00 to 12-11 00:00
  // with 6 ticks labelled MM-dd.
  const qint64 days = first_day.daysTo(last_day) + 1;
  qint64 step = kSteps[std::size(kSteps) - 1];
  for (int candidate : kSteps) {
    if ((days + candidate - 1) / candidate <= kMostIntervals) {
      step = candidate;
      break;
    }
  }
  // At least one interval: a single day gives an axis from its midnight to the next, with 2 ticks.
  const qint64 intervals = std::max<qint64>(1, (days + step - 1) / step);
  DayTicks ticks;
  ticks.from = first_day.startOfDay();
  ticks.to = first_day.addDays(intervals * step).startOfDay();
  ticks.count = static_cast<int>(intervals) + 1;
  // The year is shown when the span crosses a year or the ticks are four weeks or more apart.
  ticks.format = first_day.year() != last_day.year() || step >= 28 ? QStringLiteral("yyyy-MM-dd")
                                                                   : QStringLiteral("MM-dd");
  return ticks;
}

std::vector<QString> row_cells(const monitor::OverviewRow& r) {
  // The cells in Column order, converted once here so that filtering never converts again.
  return {qtext(r.domain),
          qtext(r.total),
          qtext(r.day),
          qtext(r.week),
          qtext(r.links),
          qtext(r.change),
          qtext(r.reachable),
          qtext(r.title),
          qtext(r.ip),
          qtext(r.expires),
          qtext(monitor::alert_titles(r)),
          qtext(r.checked)};
}

// A chart with "暂无数据" over it (shown while it has nothing to draw), in one widget.
QChartView* make_chart(QWidget* parent, const char* name, const QString& title, QWidget** holder) {
  // The returned view and a label both sit in *holder; the caller lays out the holder, not the
  // view.
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(6, 4, 6, 4));
  *holder = new QWidget(parent);
  auto* view = new QChartView(chart, *holder);
  view->setObjectName(QString::fromUtf8(name));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(190);
  auto* empty = new QLabel(QStringLiteral("暂无数据"), *holder);
  // The label's name is a fixed prefix plus the view's name; empty_label_of finds it by the same
  // rule, so the two must stay in step.
  empty->setObjectName(QStringLiteral("标签暂无数据") + QString::fromUtf8(name));
  empty->setAlignment(Qt::AlignCenter);
  // The label lies over the chart in the same grid cell, so it lets clicks pass to the view.
  empty->setAttribute(Qt::WA_TransparentForMouseEvents);
  empty->setStyleSheet(QStringLiteral("color: #808080; font-size: 15px"));
  auto* stack = new QGridLayout(*holder);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(view, 0, 0);
  stack->addWidget(empty, 0, 0);
  return view;
}

QLabel* empty_label_of(QChartView* view) {
  // Relies on make_chart: the label is a sibling of the view in the view's parent, named after the
  // view.
  return view->parentWidget()->findChild<QLabel*>(QStringLiteral("标签暂无数据") + view->objectName());
}

template <class Series>
Series* add_series(QChart* chart, const QString& name, QAbstractAxis* x, QAbstractAxis* y) {
  // The name is both the legend text and the object name; the series joins the chart before its
  // axes are attached, as Qt Charts requires.
  auto* series = new Series;
  series->setName(name);
  series->setObjectName(name);
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
  return series;
}

QDateTimeAxis* time_axis_of(QChart* chart) {
  // The first horizontal axis: the constructor gives each chart a single QDateTimeAxis there.
  return qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
}

QString utf8_text(const Utf8& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// schedule.conf in the program folder, read by refresh and written by save_schedule_text.
Utf8 schedule_file() { return program_path({"schedule.conf"}); }

QString run_end_text(std::optional<store::RunEnd> end) {
  // No run recorded for this check.
  if (!end) return QStringLiteral("没有记录");
  switch (*end) {
    case store::RunEnd::Done:
      return QStringLiteral("完成");
    case store::RunEnd::Stopped:
      return QStringLiteral("已停止");
    case store::RunEnd::Failed:
      return QStringLiteral("失败");
  }
  // Reached only with a value outside the enumerators.
  return {};
}

// A file the window edits, as text: UTF-8 when it is, else the program's GBK.
QString file_text(const Bytes& bytes) {
  // Invalid UTF-8 bytes decode to U+FFFD; any such character sends the whole file through GBK
  // instead, so a file written in GBK keeps its Chinese.
  const Utf8 utf8(bytes.begin(), bytes.end());
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return text.contains(QChar::ReplacementCharacter) ? from_gbk(Text(bytes.begin(), bytes.end())) : text;
}

// What a schedule's bad lines say, in the window: "第3行：...".
QString schedule_errors_text(const std::vector<monitor::ScheduleError>& errors) {
  QStringList lines;
  for (const monitor::ScheduleError& e : errors)
    lines << (e.line > 0 ? QStringLiteral("第%1行：%2").arg(e.line).arg(utf8_text(e.message))
                         : utf8_text(e.message));
  return lines.join(QLatin1Char('\n'));
}

// A channel as its list row shows it: no key, token or password in it.
std::vector<QString> channel_cells(const monitor::Channel& c) {
  const bool email = c.type == monitor::ChannelType::Email;
  // An email channel shows its SMTP server, any other its URL masked; the secret column is
  // masked() of the password or secret, and the fifth column, the test result, starts empty.
  const Utf8 address = email ? c.smtp : monitor::masked_url(c.url);
  return {utf8_text(c.name), utf8_text(Utf8(monitor::channel_type_key(c.type))), utf8_text(address),
          utf8_text(monitor::masked(email ? c.password : c.secret)), QString()};
}

// Writes the channels when the file they make reads back sound: a copy beside the file is
// written and read first, and only then takes the file's place (a channel without its url
// never replaces a working file). "" or why not, in Chinese.
QString write_channels(const Utf8& path, const monitor::Channels& channels) {
  // The draft sits beside the file and is read back with the same checks the next refresh applies,
  // so a channel list that would not read back never replaces the file.
  const Utf8 draft = path + ".new";
  const Utf8 saved = monitor::save_channels(draft, channels);
  if (!saved.empty()) return QStringLiteral("通知通道没有保存：") + utf8_text(saved);
  const monitor::Channels again = monitor::read_channels(draft);
  if (!again.ok()) {
    // A draft that fails the read-back is removed; the file keeps its old contents.
    std::remove(draft.c_str());
    return QStringLiteral("通知通道没有保存，通道有错：") + utf8_text(again.error);
  }
  // Only now is the file replaced; when renaming fails the draft is removed and the old file
  // stays.
  if (std::rename(draft.c_str(), path.c_str()) != 0) {
    std::remove(draft.c_str());
    return QStringLiteral("通知通道没有保存：无法写入") + utf8_text(path);
  }
  return {};
}

// In ChannelType's order: save_channel and fill_channel_form cast the type box's index to and from
// ChannelType.
constexpr const char* kChannelTypes[] = {"wecom", "dingtalk", "feishu", "email", "webhook"};

}  // namespace

// Builds the top bar, the domain list with the alerts under it and the side tabs, connects every
// button and list, starts the poll timer and ends with a first refresh.
MonitorWindow::MonitorWindow(store::StoreService& store_service, QWidget* parent)
    : ToolWindow(kWindow, parent), store_service_(store_service) {
  // Top: the filter, refresh and exports, and the status line.
  auto* filter_label = make_label(this, "标签筛选", QStringLiteral("筛选："));
  filter_ = make_line_box(this, "编辑框筛选");
  filter_->setPlaceholderText(QStringLiteral("域名、标题或IP"));
  filter_->setClearButtonEnabled(true);
  filter_->setMinimumWidth(150);
  filter_->setMaximumWidth(240);
  // The alert filter: every domain, those with any alert, or those with an alert of one rule.
  QStringList alert_choices = {QStringLiteral("全部域名"), QStringLiteral("有报警的域名")};
  // The rule choices follow kRuleLayouts; fill_lists relies on this when it turns the index back
  // into a rule.
  for (const RuleLayout& layout : kRuleLayouts) alert_choices << qtext(monitor::alert_title(layout.kind));
  alert_filter_ = make_combo(this, "组合框报警", alert_choices);
  auto* refresh_button = make_button(this, "按钮刷新", QStringLiteral("刷新"));
  auto* export_csv_button = make_button(this, "按钮导出CSV", QStringLiteral("导出CSV"));
  auto* export_text_button = make_button(this, "按钮导出文本", QStringLiteral("导出文本"));
  // The status and the freshness of the data on a line of their own, wrapped: a long message
  // (a store error) makes the window taller, never wider than its screen.
  status_ = make_label(this, "标签状态", QStringLiteral("正在读取……"));
  freshness_ = make_label(this, "标签最新结果", QString());
  place_ = make_label(this, "标签位置", QString());
  // An ignored horizontal size policy with word wrap lets a long text wrap instead of widening the
  // window.
  for (QLabel* label : {status_, freshness_, place_}) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  place_->setStyleSheet(QStringLiteral("color: #606060"));
  // Set once: the program folder and the store's location do not change while the window is open.
  place_->setText(QStringLiteral("程序文件夹：%1　　数据库：%2")
                      .arg(from_path(program_folder()), store_name_text(store_service_.location())));
  auto* top = new QHBoxLayout;
  top->addWidget(filter_label);
  top->addWidget(filter_);
  top->addWidget(alert_filter_);
  top->addWidget(refresh_button);
  top->addWidget(export_csv_button);
  top->addWidget(export_text_button);
  top->addStretch(1);
  auto* state_row = new QHBoxLayout;
  state_row->addWidget(status_, 3);
  state_row->addWidget(freshness_, 2);

  // Left: the domains; below everything: the alerts.
  domains_ = make_report_list(this, "超级列表框域名",
                              {{QStringLiteral("域名"), 130},
                               {QStringLiteral("总收录"), 70},
                               {QStringLiteral("24小时"), 56},
                               {QStringLiteral("一周"), 56},
                               {QStringLiteral("反链"), 56},
                               {QStringLiteral("收录变化"), 66},
                               {QStringLiteral("访问"), 56},
                               {QStringLiteral("网站标题"), 140},
                               {QStringLiteral("IP"), 100},
                               {QStringLiteral("到期"), 84},
                               {QStringLiteral("报警"), 100},
                               {QStringLiteral("最后检查"), 110}});
  domains_->set_checkable(false);
  // Moves each column to its place in kShownOrder; the model keeps its column indexes, so code
  // reading cells still uses Column.
  for (int shown = 0; shown < static_cast<int>(std::size(kShownOrder)); ++shown)
    domains_->header()->moveSection(domains_->header()->visualIndex(kShownOrder[shown]), shown);
  alerts_ = make_report_list(this, "超级列表框报警",
                             {{QStringLiteral("域名/关键词"), 140},
                              {QStringLiteral("报警"), 100},
                              {QStringLiteral("详情"), 360},
                              {QStringLiteral("时间"), 110}});
  alerts_->set_checkable(false);

  // Right: the selected domain's charts, and the rules.
  auto* side = new QTabWidget(this);
  side->setObjectName(QStringLiteral("选择夹1"));
  auto* charts_page = new QWidget(side);
  charts_page->setObjectName(QStringLiteral("page走势"));
  history_title_ =
      make_label(charts_page, "标签走势", QStringLiteral("选择一个域名，查看它的收录和访问走势。"));
  history_title_->setWordWrap(true);
  history_title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // make_chart fills these holders; they, not the chart views, go into the layouts.
  QWidget *inclusion_holder = nullptr, *access_holder = nullptr;
  inclusion_chart_ = make_chart(charts_page, "图表收录", QStringLiteral("收录走势"), &inclusion_holder);
  access_chart_ = make_chart(charts_page, "图表访问", QStringLiteral("访问走势"), &access_holder);
  // Beside the charts: when the site's title and its whois record changed.
  timeline_ = make_report_list(charts_page, "超级列表框变化",
                               {{QStringLiteral("日期"), 84}, {QStringLiteral("标题和域名信息的变化"), 220}});
  timeline_->set_checkable(false);
  auto* charts = new QWidget(charts_page);
  auto* charts_column = new QVBoxLayout(charts);
  charts_column->setContentsMargins(0, 0, 0, 0);
  charts_column->addWidget(inclusion_holder, 3);
  charts_column->addWidget(access_holder, 2);
  auto* beside = new QSplitter(Qt::Horizontal, charts_page);
  beside->addWidget(charts);
  beside->addWidget(timeline_);
  beside->setStretchFactor(0, 3);
  beside->setStretchFactor(1, 1);
  beside->setSizes({380, 220});
  auto* charts_layout = new QVBoxLayout(charts_page);
  charts_layout->setContentsMargins(4, 4, 4, 4);
  charts_layout->addWidget(history_title_);
  charts_layout->addWidget(beside, 1);
  side->addTab(charts_page, QStringLiteral("走势图"));

  auto* rules_page = new QWidget(side);
  rules_page->setObjectName(QStringLiteral("page报警规则"));
  auto* rules_grid = new QGridLayout;
  int line = 0;
  for (const RuleLayout& layout : kRuleLayouts) {
    const QString title = qtext(monitor::alert_title(layout.kind));
    const std::string check_name = "选择框" + title.toStdString();
    // Each rule gets a check box named after its title and, when it has a value, a spin box within
    // the layout's range; rule_boxes_ keeps them in kRuleLayouts order for show_overview and
    // rules_in_boxes.
    RuleBoxes boxes{layout.kind, make_check(rules_page, check_name.c_str(), title, true), nullptr};
    rules_grid->addWidget(boxes.enabled, line, 0);
    // Rules whose maximum is 0 keep value null.
    if (layout.maximum > 0) {
      boxes.value = new QSpinBox(rules_page);
      boxes.value->setObjectName(QStringLiteral("编辑框") + title);
      boxes.value->setRange(layout.minimum, layout.maximum);
      boxes.value->setPrefix(QString::fromUtf8(layout.prefix));
      boxes.value->setSuffix(QString::fromUtf8(layout.suffix));
      rules_grid->addWidget(boxes.value, line, 1);
    }
    auto* meaning = new QLabel(QString::fromUtf8(layout.meaning), rules_page);
    meaning->setWordWrap(true);
    rules_grid->addWidget(meaning, line, 2);
    rule_boxes_.push_back(boxes);
    ++line;
  }
  rules_grid->setColumnStretch(2, 1);
  auto* save = make_button(rules_page, "按钮保存规则", QStringLiteral("保存规则"));
  auto* rules_note = make_label(rules_page, "标签规则说明",
                                QStringLiteral("规则保存在站群监控的数据库里；几台电脑共用一个数据库时，"
                                               "规则也共用。"));
  rules_note->setWordWrap(true);
  auto* rules_layout = new QVBoxLayout(rules_page);
  rules_layout->addLayout(rules_grid);
  rules_layout->addWidget(rules_note);
  auto* save_row = new QHBoxLayout;
  save_row->addStretch(1);
  save_row->addWidget(save);
  rules_layout->addLayout(save_row);
  rules_layout->addStretch(1);
  side->addTab(rules_page, QStringLiteral("报警规则"));

  // The outbox: every message to a channel and how its delivery went.
  outbox_ = make_report_list(side, "超级列表框发送记录",
                             {{QStringLiteral("时间"), 110},
                              {QStringLiteral("通道"), 60},
                              {QStringLiteral("状态"), 56},
                              {QStringLiteral("原因"), 180},
                              {QStringLiteral("内容"), 240}});
  outbox_->set_checkable(false);
  side->addTab(outbox_, QStringLiteral("发送记录"));

  // The schedule: its checks with their last and next run, and the file to edit.
  auto* schedule_page = new QWidget(side);
  schedule_page->setObjectName(QStringLiteral("page定时检查"));
  schedule_ = make_report_list(schedule_page, "超级列表框定时检查",
                               {{QStringLiteral("行"), 30},
                                {QStringLiteral("检查"), 170},
                                {QStringLiteral("上次运行"), 110},
                                {QStringLiteral("结果"), 44},
                                {QStringLiteral("退出码"), 46},
                                {QStringLiteral("下次"), 110}});
  schedule_->set_checkable(false);
  schedule_text_ = new QPlainTextEdit(schedule_page);
  schedule_text_->setObjectName(QStringLiteral("编辑框定时检查"));
  schedule_text_->setPlaceholderText(QStringLiteral("每行一个检查，例如：daily 06:00 inclusion 域名.txt"));
  // Without wrapping each schedule line stays one line in the box, so a 第N行 in an error message
  // matches what the user sees.
  schedule_text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  schedule_status_ = make_label(schedule_page, "标签定时检查", QString());
  schedule_status_->setWordWrap(true);
  schedule_status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  schedule_status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* save_schedule = make_button(schedule_page, "按钮保存定时检查", QStringLiteral("保存"));
  auto* schedule_layout = new QVBoxLayout(schedule_page);
  schedule_layout->setContentsMargins(4, 4, 4, 4);
  schedule_layout->addWidget(schedule_, 3);
  schedule_layout->addWidget(schedule_text_, 2);
  auto* schedule_row = new QHBoxLayout;
  schedule_row->addWidget(schedule_status_, 1);
  schedule_row->addWidget(save_schedule);
  schedule_layout->addLayout(schedule_row);
  side->addTab(schedule_page, QStringLiteral("定时检查"));

  // The channels: a row each (no secret in it), and a form to add or change one.
  auto* channels_page = new QWidget(side);
  channels_page->setObjectName(QStringLiteral("page通知通道"));
  channels_ = make_report_list(channels_page, "超级列表框通知通道",
                               {{QStringLiteral("名称"), 70},
                                {QStringLiteral("类型"), 64},
                                {QStringLiteral("地址"), 220},
                                {QStringLiteral("密钥"), 50},
                                {QStringLiteral("测试"), 120}});
  channels_->set_checkable(false);
  channel_name_ = make_line_box(channels_page, "编辑框通道名称");
  QStringList types;
  for (const char* key : kChannelTypes) types << QString::fromLatin1(key);
  channel_type_ = make_combo(channels_page, "组合框通道类型", types);
  channel_url_ = make_line_box(channels_page, "编辑框通道地址");
  channel_secret_ = make_line_box(channels_page, "编辑框通道密钥");
  // What is typed is hidden; the box is only cleared or read, never filled from the file.
  channel_secret_->setEchoMode(QLineEdit::Password);
  channel_user_ = make_line_box(channels_page, "编辑框通道用户");
  channel_from_ = make_line_box(channels_page, "编辑框通道发件人");
  channel_to_ = make_line_box(channels_page, "编辑框通道收件人");
  channel_to_->setPlaceholderText(QStringLiteral("多个用逗号隔开"));
  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("名称："), channels_page), 0, 0);
  form->addWidget(channel_name_, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("类型："), channels_page), 0, 2);
  form->addWidget(channel_type_, 0, 3);
  form->addWidget(new QLabel(QStringLiteral("地址："), channels_page), 1, 0);
  form->addWidget(channel_url_, 1, 1, 1, 3);
  form->addWidget(new QLabel(QStringLiteral("密钥/密码："), channels_page), 2, 0);
  form->addWidget(channel_secret_, 2, 1);
  form->addWidget(new QLabel(QStringLiteral("邮箱用户："), channels_page), 2, 2);
  form->addWidget(channel_user_, 2, 3);
  form->addWidget(new QLabel(QStringLiteral("发件人："), channels_page), 3, 0);
  form->addWidget(channel_from_, 3, 1);
  form->addWidget(new QLabel(QStringLiteral("收件人："), channels_page), 3, 2);
  form->addWidget(channel_to_, 3, 3);
  form->setColumnStretch(1, 1);
  form->setColumnStretch(3, 1);
  auto* save_channel_button = make_button(channels_page, "按钮保存通道", QStringLiteral("保存通道"));
  auto* remove_channel_button = make_button(channels_page, "按钮删除通道", QStringLiteral("删除"));
  auto* test_channel_button = make_button(channels_page, "按钮测试通道", QStringLiteral("测试"));
  channel_status_ = make_label(channels_page, "标签通知通道", QString());
  channel_status_->setWordWrap(true);
  channel_status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  channel_status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* channel_buttons = new QHBoxLayout;
  channel_buttons->addWidget(channel_status_, 1);
  channel_buttons->addWidget(test_channel_button);
  channel_buttons->addWidget(remove_channel_button);
  channel_buttons->addWidget(save_channel_button);
  auto* channels_layout = new QVBoxLayout(channels_page);
  channels_layout->setContentsMargins(4, 4, 4, 4);
  channels_layout->addWidget(channels_, 1);
  channels_layout->addLayout(form);
  channels_layout->addLayout(channel_buttons);
  side->addTab(channels_page, QStringLiteral("通知通道"));

  auto* upper = new QSplitter(Qt::Horizontal, this);
  upper->addWidget(domains_);
  upper->addWidget(side);
  upper->setStretchFactor(0, 3);
  upper->setStretchFactor(1, 2);
  // The domains take the larger share of the width, the tabs the rest.
  upper->setSizes({600, 580});
  auto* lower = new QSplitter(Qt::Vertical, this);
  lower->addWidget(upper);
  // Under the alerts: acknowledge one, silence a domain for some days.
  auto* alerts_area = new QWidget(this);
  acknowledge_ = make_button(alerts_area, "按钮确认报警", QStringLiteral("确认"));
  acknowledge_->setToolTip(QStringLiteral("确认选中的报警：不再列出，也不再发送，直到它再有变化"));
  silence_ = make_button(alerts_area, "按钮静默域名", QStringLiteral("静默"));
  silence_->setToolTip(QStringLiteral("选中报警的域名在这么多天内不列出、不发送报警"));
  silence_days_ = new QSpinBox(alerts_area);
  silence_days_->setObjectName(QStringLiteral("编辑框静默天数"));
  // A silence lasts 1 to 365 days, 7 by default; silence_domain reads the value when the button is
  // pressed.
  silence_days_->setRange(1, 365);
  silence_days_->setValue(7);
  silence_days_->setSuffix(QStringLiteral("天"));
  auto* alert_buttons = new QHBoxLayout;
  alert_buttons->setContentsMargins(0, 0, 0, 0);
  alert_buttons->addWidget(acknowledge_);
  alert_buttons->addWidget(silence_);
  alert_buttons->addWidget(silence_days_);
  alert_buttons->addStretch(1);
  auto* alerts_column = new QVBoxLayout(alerts_area);
  alerts_column->setContentsMargins(0, 0, 0, 0);
  alerts_column->addWidget(alerts_, 1);
  alerts_column->addLayout(alert_buttons);
  lower->addWidget(alerts_area);
  lower->setStretchFactor(0, 3);
  lower->setStretchFactor(1, 1);
  lower->setSizes({470, 170});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(state_row);
  layout->addWidget(place_);
  layout->addWidget(lower, 1);

  // The inclusion chart: the total on the left axis, the 24-hour and week counts on the right
  // (they are far smaller); the access chart: each check as a point, up or down.
  QChart* chart = inclusion_chart_->chart();
  // The series are added as total, 24-hour, week, and the totals axis before the recent one;
  // show_history_charts indexes both lists in this order.
  auto* time = new QDateTimeAxis;
  auto* totals = new QValueAxis;
  auto* recent = new QValueAxis;
  totals->setLabelFormat(QStringLiteral("%i"));
  totals->setTitleText(QStringLiteral("总收录"));
  recent->setLabelFormat(QStringLiteral("%i"));
  recent->setTitleText(QStringLiteral("24小时/一周"));
  // Small axis titles, so that a short chart still has room for them.
  QFont axis_title = totals->titleFont();
  axis_title.setPointSizeF(8);
  totals->setTitleFont(axis_title);
  recent->setTitleFont(axis_title);
  chart->addAxis(time, Qt::AlignBottom);
  chart->addAxis(totals, Qt::AlignLeft);
  chart->addAxis(recent, Qt::AlignRight);
  add_series<QLineSeries>(chart, QStringLiteral("总收录"), time, totals);
  add_series<QLineSeries>(chart, QStringLiteral("24小时收录"), time, recent);
  add_series<QLineSeries>(chart, QStringLiteral("一周收录"), time, recent);
  chart = access_chart_->chart();
  time = new QDateTimeAxis;
  auto* state = new QCategoryAxis;
  state->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  state->append(QStringLiteral("无法访问"), 0);
  state->append(QStringLiteral("正常"), 1);
  // A range from -0.5 to 1.5 keeps the points at 0 and 1 off the chart's edges.
  state->setRange(-0.5, 1.5);
  chart->addAxis(time, Qt::AlignBottom);
  chart->addAxis(state, Qt::AlignLeft);
  // up is series 0 and down series 1 of this chart, as show_history_charts expects.
  auto* up = add_series<QScatterSeries>(chart, QStringLiteral("正常"), time, state);
  auto* down = add_series<QScatterSeries>(chart, QStringLiteral("无法访问"), time, state);
  up->setColor(QColor(40, 150, 60));
  down->setColor(QColor(200, 40, 40));
  for (QScatterSeries* s : {up, down}) {
    s->setMarkerSize(7);
    s->setBorderColor(Qt::transparent);
  }

  // Both charts show 暂无数据 and no axes until a domain is chosen.
  for (QChartView* view : {inclusion_chart_, access_chart_}) show_chart_empty(view, true);

  // One task per kind of work; change_task_ is shared by acknowledging, silencing, saving the
  // schedule and saving or removing a channel, while the rules use save_task_.
  load_task_ = new WorkerTask(this);
  history_task_ = new WorkerTask(this);
  save_task_ = new WorkerTask(this);
  poll_task_ = new WorkerTask(this);
  change_task_ = new WorkerTask(this);
  test_task_ = new WorkerTask(this);
  poll_timer_ = new QTimer(this);
  poll_timer_->setInterval(kPollMs);
  // Each tick updates the age shown and asks the store whether something new was recorded.
  connect(poll_timer_, &QTimer::timeout, this, [this] { poll(); });
  poll_timer_->start();

  connect(refresh_button, &QPushButton::clicked, this, [this] { refresh(); });
  connect(export_csv_button, &QPushButton::clicked, this, [this] { export_csv(); });
  connect(export_text_button, &QPushButton::clicked, this, [this] { export_text(); });
  connect(save, &QPushButton::clicked, this, [this] { save_rules(); });
  connect(acknowledge_, &QPushButton::clicked, this, [this] { acknowledge_alert(); });
  connect(silence_, &QPushButton::clicked, this, [this] { silence_domain(); });
  connect(save_schedule, &QPushButton::clicked, this, [this] { save_schedule_text(); });
  connect(save_channel_button, &QPushButton::clicked, this, [this] { save_channel(); });
  connect(remove_channel_button, &QPushButton::clicked, this, [this] { remove_channel(); });
  connect(test_channel_button, &QPushButton::clicked, this, [this] { test_channel(); });
  connect(channels_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Choosing a channel fills the form with it.
            if (current.isValid()) fill_channel_form(current.row());
          });
  connect(filter_, &QLineEdit::textChanged, this, [this] { apply_filter(); });
  connect(alert_filter_, &QComboBox::currentIndexChanged, this, [this] { apply_filter(); });
  connect(domains_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // Choosing a domain loads its charts; fill_lists holds this signal back while it
            // rebuilds the list.
            if (current.isValid()) show_history(current.row());
          });
  // An alert picks its domain in the list, when the list shows it.
  connect(alerts_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!current.isValid()) return;
            // Column 0 of an alert holds its domain or keyword; one that is no row of the domain
            // list finds nothing and changes nothing.
            const int row = domains_->lv_find_row(alerts_->lv_get_cell(current.row(), 0));
            if (row >= 0) domains_->setCurrentIndex(domains_->report_model()->index(row, 0));
          });
  // Until this load lands overview_ is null, and poll, fill_lists and the actions return early.
  refresh();
}

MonitorWindow::~MonitorWindow() {
  // The tasks go first: stopping applies their queued writes, which must find no control gone
  // and are dropped here.
  closing_ = true;
  poll_timer_->stop();
  for (WorkerTask* task : {load_task_, history_task_, save_task_, poll_task_, change_task_, test_task_})
    delete task;
}

void MonitorWindow::refresh() {
  status_->setText(QStringLiteral("正在读取……"));
  // The whole read runs on the worker: the newest result, domain rows, alerts, rules, outbox,
  // schedule with its status, then channels; read returns the first error and stops there.
  load_task_->restart([this](Bridge& bridge) {
    auto overview = std::make_shared<Overview>();
    auto read = [&]() -> std::string {
      auto opened = store_service_.store();
      if (!opened.ok()) return opened.error;
      store::Store& store = *opened.value;
      // First, so that a result recorded while the rest is read brings another refresh.
      auto newest = store.newest();
      if (!newest.ok()) return newest.error;
      overview->newest = newest.value;
      auto rows = monitor::domain_rows(store);
      if (!rows.ok()) return rows.error;
      // Alerts are judged at the time of this read, and overview_rows joins each domain's row with
      // its alerts.
      auto alerts = monitor::find_alerts(store, store::now_seconds());
      if (!alerts.ok()) return alerts.error;
      auto rules = store.alert_rules();
      if (!rules.ok()) return rules.error;
      overview->rows = monitor::overview_rows(rows.value, alerts.value);
      overview->alerts = std::move(alerts.value);
      overview->rules = std::move(rules.value);
      auto outbox = store.outbox();
      if (!outbox.ok()) return outbox.error;
      for (const store::OutboxMessage& m : outbox.value) {
        QString reason = utf8_text(m.reason);
        // A pending message that has failed before gets its try count and next try time before its
        // reason, as 第2次未成功，then the time, 再试：and the reason.
        if (m.state == store::OutboxState::Pending && m.attempts > 0)
          reason = QStringLiteral("第%1次未成功，%2再试：%3")
                       .arg(m.attempts)
                       .arg(qtext(monitor::local_time_text(m.next_attempt)), reason);
        overview->outbox_cells.push_back({qtext(monitor::local_time_text(m.created)), utf8_text(m.channel),
                                          utf8_text(monitor::outbox_state_text(m.state)), reason,
                                          utf8_text(m.title)});
      }
      // The schedule: a missing file is an empty schedule.
      const Utf8 schedule_path = schedule_file();
      const Bytes schedule_bytes = file_exists(schedule_path) ? read_file(schedule_path) : Bytes();
      overview->schedule_text = file_text(schedule_bytes);
      const monitor::Schedule schedule = monitor::parse_schedule(overview->schedule_text.toStdString());
      // A single bad line stops the whole schedule, so no run status is read and the note lists
      // each error.
      if (!schedule.errors.empty()) {
        overview->schedule_note =
            QStringLiteral("定时检查有错，一个也不会运行：\n") + schedule_errors_text(schedule.errors);
      } else {
        auto status = monitor::schedule_status(store, schedule, store::now_seconds());
        if (!status.ok()) return status.error;
        for (const monitor::CheckStatus& c : status.value) {
          const bool ran = c.last.has_value();
          // Columns: line, check, when the last run was claimed or 还没有运行, its result (blank when
          // never run, 运行中 while unfinished), the exit status when one was recorded, and 现在 or the
          // next due time.
          overview->schedule_cells.push_back(
              {QString::number(c.check.line), utf8_text(c.check.text()),
               ran ? qtext(monitor::local_time_text(c.last->claimed)) : QStringLiteral("还没有运行"),
               !ran                ? QString()
               : !c.last->finished ? QStringLiteral("运行中")
                                   : run_end_text(c.last->end),
               ran && c.last->exit_status ? QString::number(*c.last->exit_status) : QString(),
               c.due_now ? QStringLiteral("现在") : qtext(monitor::local_time_text(c.next_due))});
        }
        overview->schedule_note = schedule.checks.empty()
                                      ? QStringLiteral("还没有定时检查：在下面每行写一个，保存后按时运行。")
                                      : QStringLiteral("%1个定时检查").arg(schedule.checks.size());
      }
      // The channels: a missing file is no channel; an unreadable one is said.
      const Utf8 channels_path = monitor::channels_path({});
      // A missing file leaves the default Channels, with no channel and no error; a file
      // read_channels refuses keeps its error, which show_channels shows.
      if (file_exists(channels_path)) overview->channels = monitor::read_channels(channels_path);
      return {};
    };
    if (std::string error = read(); !error.empty()) {
      // error is the Chinese message with the next step for the status line; error_detail keeps
      // the store's own words for its tooltip.
      overview->error = store_error_text(error, store_service_.location());
      overview->error_detail = QString::fromUtf8(error);
    }
    bridge.job().checkpoint();
    overview->cells.reserve(overview->rows.size());
    // The cells are built on the worker too, so the GUI thread only copies strings.
    for (const monitor::OverviewRow& r : overview->rows) overview->cells.push_back(row_cells(r));
    for (const monitor::Alert& a : overview->alerts)
      overview->alert_cells.push_back({qtext(a.item), qtext(monitor::alert_title(a.rule)), qtext(a.detail),
                                       qtext(monitor::local_time_text(a.at))});
    // The shared pointer keeps the overview alive until the GUI thread runs this; a closing window
    // drops it.
    bridge.post([this, overview] {
      if (!closing_) show_overview(overview);
    });
  });
}

void MonitorWindow::show_overview(std::shared_ptr<const Overview> overview) {
  overview_ = std::move(overview);
  // An unreadable store empties both lists and their index maps, so no row points into a replaced
  // overview; the tabs keep what they showed.
  if (!overview_->error.isEmpty()) {
    domains_->lv_clear();
    alerts_->lv_clear();
    shown_.clear();
    shown_alerts_.clear();
    set_status(QStringLiteral("无法读取站群监控的数据库。") + overview_->error, true);
    status_->setToolTip(overview_->error_detail);
    show_freshness();
    Q_EMIT refreshed();
    return;
  }
  // Each rule box takes the stored rule of its kind; a kind the store returned no rule for leaves
  // its box as it is.
  for (const RuleBoxes& boxes : rule_boxes_) {
    for (const store::AlertRule& rule : overview_->rules) {
      if (rule.kind != boxes.kind) continue;
      boxes.enabled->setChecked(rule.enabled);
      if (boxes.value) boxes.value->setValue(rule.value);
    }
  }
  status_->setToolTip(QString());
  outbox_->lv_clear();
  // A copy, since the overview stays shared and unchanged.
  outbox_->report_model()->insert_rows(0, std::vector<std::vector<QString>>(overview_->outbox_cells));
  // Column 2 holds outbox_state_text's words; rows reading 未送达 are highlighted.
  for (size_t i = 0; i < overview_->outbox_cells.size(); ++i)
    if (overview_->outbox_cells[i][2] == QStringLiteral("未送达"))
      outbox_->report_model()->set_highlighted(static_cast<int>(i), true);
  schedule_->lv_clear();
  schedule_->report_model()->insert_rows(0, std::vector<std::vector<QString>>(overview_->schedule_cells));
  // What the user is typing stays.
  if (!schedule_text_->document()->isModified()) schedule_text_->setPlainText(overview_->schedule_text);
  schedule_status_->setText(overview_->schedule_note);
  show_channels();
  // true: the selected domain's charts are read again, as its history may have grown.
  fill_lists(true);
  show_freshness();
  Q_EMIT refreshed();
}

void MonitorWindow::show_freshness() {
  // An id of 0 means the store holds no result yet, so there is no age to show.
  if (!overview_ || !overview_->error.isEmpty() || overview_->newest.id == 0) {
    freshness_->clear();
    return;
  }
  const std::int64_t at = overview_->newest.at;
  const std::int64_t age = store::now_seconds() - at;
  const QString when = qtext(monitor::local_time_text(at));
  // Example: a newest result 40 hours old is 144000 seconds, over the 129600 limit, so the line
  // turns bold red, reads 1天前 and names the 36 hours.
  const bool stale = age > monitor::kStaleAfterSeconds;
  if (stale)
    freshness_->setText(QStringLiteral("最新结果是%1的（%2）：超过%3小时没有新结果，定时查询可能已经停了")
                            .arg(age_text(age), when)
                            .arg(monitor::kStaleAfterSeconds / 3600));
  else
    freshness_->setText(QStringLiteral("最新结果：%1（%2）").arg(age_text(age), when));
  freshness_->setStyleSheet(stale ? QStringLiteral("color: #b00000; font-weight: bold") : QString());
}

void MonitorWindow::poll() {
  show_freshness();  // the age grows while nothing comes in
  // Nothing to compare before the first overview, and no poll while a load runs, since the load
  // reads the newest result itself.
  if (!overview_ || load_task_->active() || poll_task_->active()) return;
  poll_task_->start([this](Bridge& bridge) {
    auto opened = store_service_.store();
    // A store that will not open becomes a failed result, which the check below treats as
    // unreadable.
    auto newest =
        opened.ok() ? opened.value->newest() : store::StoreResult<store::NewestResult>{{}, opened.error};
    bridge.post([this, newest] {
      // Checked again on the GUI thread, as a load may have started or the window closed since the
      // poll began.
      if (closing_ || !overview_ || load_task_->active()) return;
      // Something new, or a change between readable and not: show it. An error that stays is
      // shown already.
      const bool readable = newest.ok(), was_readable = overview_->error.isEmpty();
      if (readable != was_readable || (readable && newest.value.id != overview_->newest.id)) refresh();
    });
  });
}

// A filter change rebuilds the lists from the same overview without reading the store or reloading
// the charts.
void MonitorWindow::apply_filter() { fill_lists(false); }

void MonitorWindow::fill_lists(bool new_overview) {
  if (!overview_ || !overview_->error.isEmpty()) return;
  // The selected domain stays selected when it is still shown.
  const int selected = domains_->selected_row();
  // Remembered by domain, since rows move when the filter or the overview changes.
  const QString selected_domain =
      selected >= 0 ? domains_->report_model()->cell(selected, kDomain) : QString();
  monitor::OverviewFilter filter;
  filter.text = to_gbk(filter_->text().trimmed());
  const int choice = alert_filter_->currentIndex();
  // Index 0 is every domain, 1 any alert, and 2 on a rule of kRuleLayouts.
  filter.alerts = choice <= 0   ? monitor::OverviewFilter::Alerts::All
                  : choice == 1 ? monitor::OverviewFilter::Alerts::Any
                                : monitor::OverviewFilter::Alerts::Rule;
  if (choice >= 2) filter.rule = kRuleLayouts[choice - 2].kind;
  shown_.clear();
  std::vector<std::vector<QString>> cells;
  int alerted = 0;
  for (size_t i = 0; i < overview_->rows.size(); ++i) {
    const monitor::OverviewRow& row = overview_->rows[i];
    // Every domain with an alert is counted, shown or not, for the status line.
    alerted += row.alerts.empty() ? 0 : 1;
    if (!monitor::row_passes(row, filter)) continue;
    shown_.push_back(static_cast<int>(i));
    cells.push_back(overview_->cells[i]);
  }
  // The selection's signals are held back while the list is rebuilt, so clearing and reselecting
  // start no history load; they are unblocked before the alert list is filled.
  QSignalBlocker quiet(domains_->selectionModel());
  domains_->lv_clear();
  domains_->report_model()->insert_rows(0, std::move(cells));
  for (size_t k = 0; k < shown_.size(); ++k)
    if (!overview_->rows[static_cast<size_t>(shown_[k])].alerts.empty())
      domains_->report_model()->set_highlighted(static_cast<int>(k), true);
  if (!selected_domain.isEmpty()) {
    // A selected domain the filter now hides is not found, and the charts keep showing it.
    const int row = domains_->lv_find_row(to_gbk(selected_domain));
    if (row >= 0) domains_->setCurrentIndex(domains_->report_model()->index(row, 0));
    // Only a new overview reloads the charts; a filter change keeps them.
    if (row >= 0 && new_overview) show_history(row);  // its history may have grown
  }
  quiet.unblock();

  std::vector<std::vector<QString>> alert_cells;
  shown_alerts_.clear();
  for (size_t i = 0; i < overview_->alerts.size(); ++i) {
    if (!monitor::alert_passes(overview_->alerts[i], filter)) continue;
    alert_cells.push_back(overview_->alert_cells[i]);
    shown_alerts_.push_back(static_cast<int>(i));
  }
  alerts_->lv_clear();
  alerts_->report_model()->insert_rows(0, std::move(alert_cells));

  // An empty store, not an empty filter result, gets the text naming the tools that fill it.
  if (overview_->rows.empty() && overview_->alerts.empty()) {
    set_status(QStringLiteral("还没有记录。收录查询、网站访问、域名信息查询、批量查IP、域名挖掘关键词、"
                              "违禁词过滤和主动推送的结果都会记录在这里。"),
               false);
    return;
  }
  QString counts = QStringLiteral("共%1个域名，显示%2个；%3个域名有报警，报警共%4条")
                       .arg(overview_->rows.size())
                       .arg(shown_.size())
                       .arg(alerted)
                       .arg(overview_->alerts.size());
  // The note a change left in done_note_ joins the first status line after its refresh and is then
  // cleared.
  if (new_overview && !done_note_.isEmpty()) counts += QStringLiteral("。") + std::exchange(done_note_, {});
  set_status(counts, false);
}

void MonitorWindow::show_history(int row) {
  // row is a row of the list as filtered; shown_ turns it into an overview row.
  if (!overview_ || row < 0 || static_cast<size_t>(row) >= shown_.size()) return;
  const Text domain = overview_->rows[static_cast<size_t>(shown_[static_cast<size_t>(row)])].domain;
  history_title_->setText(QStringLiteral("%1：正在读取走势……").arg(qtext(domain)));
  // The domain is captured by value, as overview_ may be replaced while the worker runs.
  history_task_->restart([this, domain](Bridge& bridge) {
    auto history = std::make_shared<History>();
    history->domain = qtext(domain);
    auto opened = store_service_.store();
    // A store that will not open counts as a failed read; found.value is then empty, so the loops
    // below draw nothing.
    auto found = opened.ok() ? monitor::domain_history(*opened.value, domain)
                             : store::StoreResult<monitor::DomainHistory>{{}, opened.error};
    if (!found.ok()) history->error = store_error_text(found.error, store_service_.location());
    qint64 first = 0, last = 0;
    // first and last track the earliest and latest point in milliseconds, 0 meaning none yet;
    // checks at 100 and 50 seconds give first 50000 and last 100000.
    auto span = [&](std::int64_t at) {
      const qint64 ms = at * 1000;
      first = first ? std::min(first, ms) : ms;
      last = std::max(last, ms);
      return static_cast<double>(ms);
    };
    for (const store::ItemResult& r : found.value.inclusion) {
      if (!store::has_values(r.outcome)) continue;  // a failed check has no counts to draw
      const double x = span(r.at);
      // A count a check lacks leaves that point out of its line only; the axis tops take it as 0.
      if (r.total) history->total.append({x, static_cast<double>(*r.total)});
      if (r.day) history->day.append({x, static_cast<double>(*r.day)});
      if (r.week) history->week.append({x, static_cast<double>(*r.week)});
      history->top_total = std::max(history->top_total, static_cast<double>(r.total.value_or(0)));
      history->top_recent = std::max({history->top_recent, static_cast<double>(r.day.value_or(0)),
                                      static_cast<double>(r.week.value_or(0))});
    }
    for (const store::ItemResult& r : found.value.access) {
      if (r.outcome == store::Outcome::RateLimited) continue;  // says nothing about the site
      const double x = span(r.at);
      (monitor::is_unreachable(r) ? history->down : history->up)
          .append({x, monitor::is_unreachable(r) ? 0.0 : 1.0});
    }
    history->first_ms = first;
    history->last_ms = last;
    for (const monitor::TimelineEvent& e : monitor::domain_timeline(found.value))
      history->timeline.push_back(
          {qtext(monitor::local_time_text(e.at)).left(10),  // the day: checks run daily
           (e.kind == monitor::TimelineEvent::Kind::Title ? QStringLiteral("网站标题：")
                                                          : QStringLiteral("域名信息：")) +
               qtext(e.text)});
    bridge.post([this, history] {
      if (!closing_) show_history_charts(*history);
    });
  });
}

void MonitorWindow::show_history_charts(const History& h) {
  timeline_->lv_clear();
  // A read failure empties the timeline and hides both charts, keeping the domain's name in the
  // title.
  if (!h.error.isEmpty()) {
    history_title_->setText(QStringLiteral("%1：无法读取走势。%2").arg(h.domain, h.error));
    for (QChartView* view : {inclusion_chart_, access_chart_}) show_chart_empty(view, true);
    Q_EMIT history_shown();
    return;
  }
  timeline_->report_model()->insert_rows(0, std::vector<std::vector<QString>>(h.timeline));
  // The title's inclusion count is the number of points of the total line, so checks without a
  // total are not counted.
  const int checks = static_cast<int>(h.up.size() + h.down.size());
  history_title_->setText(
      QStringLiteral("%1：%2次收录查询，%3次访问检查").arg(h.domain).arg(h.total.size()).arg(checks));
  // With no point at all the axis shows today, a one-day span.
  const qint64 first = h.first_ms ? h.first_ms : QDateTime::currentMSecsSinceEpoch();
  const DayTicks ticks = day_ticks(first, std::max(h.last_ms, first));
  for (QChartView* view : {inclusion_chart_, access_chart_}) {
    QDateTimeAxis* axis = time_axis_of(view->chart());
    axis->setFormat(ticks.format);
    axis->setRange(ticks.from, ticks.to);
    axis->setTickCount(ticks.count);
  }
  show_chart_empty(inclusion_chart_, h.total.isEmpty() && h.day.isEmpty() && h.week.isEmpty());
  show_chart_empty(access_chart_, h.up.isEmpty() && h.down.isEmpty());
  QChart* chart = inclusion_chart_->chart();
  const QList<QAbstractSeries*> series = chart->series();
  // Series 0 to 2 are total, 24-hour and week, in the order the constructor added them.
  static_cast<QLineSeries*>(series[0])->replace(h.total);
  static_cast<QLineSeries*>(series[1])->replace(h.day);
  static_cast<QLineSeries*>(series[2])->replace(h.week);
  // Round ticks from 0 to a little above the highest count.
  const QList<QAbstractAxis*> values = chart->axes(Qt::Vertical);
  const double tops[] = {h.top_total, h.top_recent};
  for (int i = 0; i < 2; ++i) {
    auto* axis = static_cast<QValueAxis*>(values[i]);
    // Example: a highest total of 1000 gives 0 to 1050 before applyNiceNumbers rounds the ticks;
    // with no counts the axis still spans 0 to 4.
    axis->setRange(0.0, std::max(4.0, tops[i] * 1.05));
    axis->applyNiceNumbers();
  }
  const QList<QAbstractSeries*> states = access_chart_->chart()->series();
  // Series 0 holds the reachable points, series 1 the unreachable ones.
  static_cast<QScatterSeries*>(states[0])->replace(h.up);
  static_cast<QScatterSeries*>(states[1])->replace(h.down);
  Q_EMIT history_shown();
}

void MonitorWindow::show_chart_empty(QChartView* view, bool empty) {
  empty_label_of(view)->setVisible(empty);
  // An empty chart hides its axes and legend too, leaving the label over a blank chart.
  for (QAbstractAxis* axis : view->chart()->axes()) axis->setVisible(!empty);
  view->chart()->legend()->setVisible(!empty);
}

std::vector<store::AlertRule> MonitorWindow::rules_in_boxes() const {
  std::vector<store::AlertRule> rules;
  for (const RuleBoxes& boxes : rule_boxes_)
    rules.push_back({boxes.kind, boxes.enabled->isChecked(), boxes.value ? boxes.value->value() : 0});
  return rules;
}

void MonitorWindow::save_rules() {
  const std::vector<store::AlertRule> rules = rules_in_boxes();
  status_->setText(QStringLiteral("正在保存报警规则……"));
  // The rules are read from the boxes at the press and captured by value for the worker.
  save_task_->restart([this, rules](Bridge& bridge) {
    auto opened = store_service_.store();
    const store::StoreStatus saved =
        opened.ok() ? opened.value->save_alert_rules(rules) : store::StoreStatus{opened.error};
    bridge.post([this, error = QString::fromUtf8(saved.error)] {
      if (closing_) return;
      if (!error.isEmpty()) {
        set_status(QStringLiteral("报警规则没有保存。") +
                       store_error_text(error.toStdString(), store_service_.location()),
                   true);
        status_->setToolTip(error);
        return;
      }
      // On success the alerts are read again under the new rules.
      refresh();  // the alerts follow the new rules
    });
  });
}

int MonitorWindow::selected_alert() const {
  const int row = alerts_->selected_row();
  // -1 when no alert is selected or the row lies beyond shown_alerts_.
  return row >= 0 && static_cast<size_t>(row) < shown_alerts_.size() ? shown_alerts_[static_cast<size_t>(row)]
                                                                     : -1;
}

void MonitorWindow::change_store(const QString& doing,
                                 std::function<std::string(store::Store&, QString& done)> change) {
  set_status(doing, false);
  change_task_->restart([this, change = std::move(change)](Bridge& bridge) {
    QString done;
    auto opened = store_service_.store();
    const std::string error = opened.ok() ? change(*opened.value, done) : opened.error;
    bridge.post([this, done, error = QString::fromUtf8(error)] {
      if (closing_) return;
      if (!error.isEmpty()) {
        set_status(store_error_text(error.toStdString(), store_service_.location()), true);
        status_->setToolTip(error);
      } else {
        done_note_ = done;
        refresh();
      }
      Q_EMIT changed();
    });
  });
}

void MonitorWindow::acknowledge_alert() {
  const int index = selected_alert();
  if (!overview_ || index < 0) {
    set_status(QStringLiteral("先在报警列表里选中要确认的报警。"), true);
    return;
  }
  // A copy: overview_ may be replaced before the worker runs.
  const monitor::Alert alert = overview_->alerts[static_cast<size_t>(index)];
  change_store(QStringLiteral("正在确认报警……"), [alert](store::Store& store, QString& done) -> std::string {
    // Acknowledges by item and rule, with the user's name and the current time.
    auto acknowledged = monitor::acknowledge_alerts(store, alert.item, alert.rule, monitor::user_name(),
                                                    store::now_seconds());
    if (!acknowledged.ok()) return acknowledged.error;
    done = QStringLiteral("已确认%1的“%2”报警（%3）")
               .arg(qtext(alert.item), qtext(monitor::alert_title(alert.rule)), qtext(monitor::user_name()));
    return {};
  });
}

void MonitorWindow::silence_domain() {
  Text item;
  // A selected alert's item comes first; without one, the selected domain is silenced.
  if (const int index = selected_alert(); overview_ && index >= 0)
    item = overview_->alerts[static_cast<size_t>(index)].item;
  else if (const int row = domains_->selected_row();
           overview_ && row >= 0 && static_cast<size_t>(row) < shown_.size())
    item = overview_->rows[static_cast<size_t>(shown_[static_cast<size_t>(row)])].domain;
  if (item.empty()) {
    set_status(QStringLiteral("先选中一条报警或一个域名，再静默。"), true);
    return;
  }
  const int days = silence_days_->value();
  change_store(QStringLiteral("正在静默……"), [item, days](store::Store& store, QString& done) -> std::string {
    const store::StoreStatus silenced =
        monitor::silence_item(store, item, days, monitor::user_name(), store::now_seconds());
    if (!silenced.ok()) return silenced.error;
    done = QStringLiteral("%1已静默%2天：这期间它的报警不列出，也不发送").arg(qtext(item)).arg(days);
    return {};
  });
}

void MonitorWindow::save_schedule_text() {
  // The box's text as UTF-8, whatever encoding the file had when it was read.
  const Utf8 text = schedule_text_->toPlainText().toStdString();
  schedule_status_->setText(QStringLiteral("正在保存……"));
  change_task_->restart([this, text](Bridge& bridge) {
    // save_schedule returns the bad lines; an empty list means the file was saved.
    const std::vector<monitor::ScheduleError> errors = monitor::save_schedule(schedule_file(), text);
    bridge.post([this, note = schedule_errors_text(errors), saved = errors.empty()] {
      if (closing_) return;
      if (!saved) {
        schedule_status_->setText(QStringLiteral("没有保存：\n") + note);
        schedule_status_->setStyleSheet(QStringLiteral("color: #b00000"));
      } else {
        schedule_status_->setStyleSheet(QString());
        // Cleared so that the next show_overview puts the file as saved back into the box.
        schedule_text_->document()->setModified(false);
        refresh();  // the checks with their runs
      }
      Q_EMIT changed();
    });
  });
}

void MonitorWindow::show_channels() {
  // The row to select: the name a save asked for, taken once, else the row selected now.
  const QString selected = !channel_to_select_.isEmpty() ? std::exchange(channel_to_select_, {})
                           : channels_->selected_row() >= 0
                               ? channels_->report_model()->cell(channels_->selected_row(), 0)
                               : QString();
  channels_->lv_clear();
  const monitor::Channels& channels = overview_->channels;
  std::vector<std::vector<QString>> rows;
  for (const monitor::Channel& c : channels.channels) rows.push_back(channel_cells(c));
  channels_->report_model()->insert_rows(0, std::move(rows));
  // An unreadable file overrides the status; a sound file with channels leaves the last message,
  // such as a save's, in place.
  if (!channels.ok()) {
    channel_status_->setText(QStringLiteral("无法读取通知通道：") + utf8_text(channels.error));
    channel_status_->setStyleSheet(QStringLiteral("color: #b00000"));
  } else if (channels.channels.empty()) {
    channel_status_->setText(QStringLiteral("还没有通知通道：在下面填好一个，点“保存通道”。"));
    channel_status_->setStyleSheet(QString());
  }
  for (int row = 0; row < channels_->lv_row_count(); ++row) {
    if (channels_->report_model()->cell(row, 0) != selected) continue;
    // Held back so currentRowChanged does not fill the form a second time; it is filled directly
    // here.
    QSignalBlocker quiet(channels_->selectionModel());
    channels_->setCurrentIndex(channels_->report_model()->index(row, 0));
    fill_channel_form(row);
  }
}

void MonitorWindow::fill_channel_form(int row) {
  // Rows of the channel list follow overview_->channels.channels one to one, as show_channels
  // inserted them.
  if (!overview_ || row < 0 || static_cast<size_t>(row) >= overview_->channels.channels.size()) return;
  const monitor::Channel& c = overview_->channels.channels[static_cast<size_t>(row)];
  const bool email = c.type == monitor::ChannelType::Email;
  channel_name_->setText(utf8_text(c.name));
  channel_type_->setCurrentIndex(static_cast<int>(c.type));
  // The robot's URL holds its key: shown masked, kept when the box stays empty.
  channel_url_->setText(email ? utf8_text(c.smtp) : QString());
  channel_url_->setPlaceholderText(
      email ? QString() : utf8_text(monitor::masked_url(c.url)) + QStringLiteral("（不改请留空）"));
  channel_secret_->clear();
  // The secret is never put in the box; only the placeholder says whether one is set.
  channel_secret_->setPlaceholderText(!monitor::masked(email ? c.password : c.secret).empty()
                                          ? QStringLiteral("******（不改请留空）")
                                          : QString());
  channel_user_->setText(utf8_text(c.user));
  channel_from_->setText(utf8_text(c.from));
  QStringList to;
  for (const Utf8& address : c.to) to << utf8_text(address);
  channel_to_->setText(to.join(QLatin1Char(',')));
}

void MonitorWindow::save_channel() {
  monitor::Channel channel;
  channel.name = channel_name_->text().trimmed().toStdString();
  // Relies on kChannelTypes having ChannelType's order.
  channel.type = static_cast<monitor::ChannelType>(channel_type_->currentIndex());
  const Utf8 address = channel_url_->text().trimmed().toStdString();
  const Utf8 secret = channel_secret_->text().toStdString();
  if (channel.type == monitor::ChannelType::Email) {
    channel.smtp = address;
    channel.password = secret;
    channel.user = channel_user_->text().trimmed().toStdString();
    channel.from = channel_from_->text().trimmed().toStdString();
    // Recipients split on commas, empty pieces skipped and each trimmed.
    for (const QString& to : channel_to_->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
      channel.to.push_back(to.trimmed().toStdString());
  } else {
    channel.url = address;
    channel.secret = secret;
  }
  // Shows the refusal in red and emits changed() without touching the file.
  auto refuse = [this](const QString& why) {
    channel_status_->setText(why);
    channel_status_->setStyleSheet(QStringLiteral("color: #b00000"));
    Q_EMIT changed();
  };
  if (channel.name.empty() || channel.name.find_first_of("[]\r\n") != Utf8::npos)
    return refuse(QStringLiteral("通道名称不能为空，也不能含有方括号。"));
  // Before the first overview nothing is saved.
  if (!overview_) return;
  // Changes go to the file as it is now (another program may have changed it).
  change_task_->restart([this, channel](Bridge& bridge) {
    const Utf8 path = monitor::channels_path({});
    monitor::Channels channels;
    // A missing file is no channel yet; an unreadable one stops the save.
    if (file_exists(path)) channels = monitor::read_channels(path);
    QString error;
    if (!channels.ok()) {
      error = QStringLiteral("无法读取通知通道：") + utf8_text(channels.error);
    } else {
      monitor::Channel merged = channel;
      auto same = std::find_if(channels.channels.begin(), channels.channels.end(),
                               [&](const monitor::Channel& c) { return c.name == channel.name; });
      // An empty address or secret keeps what the file has.
      if (same != channels.channels.end() && same->type == merged.type) {
        if (merged.url.empty()) merged.url = same->url;
        if (merged.secret.empty()) merged.secret = same->secret;
        if (merged.smtp.empty()) merged.smtp = same->smtp;
        if (merged.password.empty()) merged.password = same->password;
      }
      // An existing channel is replaced where it stands; a new one is added at the end.
      if (same != channels.channels.end())
        *same = merged;
      else
        channels.channels.push_back(merged);
      error = write_channels(path, channels);
    }
    bridge.post([this, error, name = utf8_text(channel.name)] {
      if (closing_) return;
      channel_status_->setText(error.isEmpty() ? QStringLiteral("已保存通道%1").arg(name) : error);
      channel_status_->setStyleSheet(error.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
      if (error.isEmpty()) {
        // The typed key leaves the form; the row comes back selected, its secrets masked.
        channel_url_->clear();
        channel_secret_->clear();
        channel_to_select_ = name;
        refresh();
      }
      Q_EMIT changed();
    });
  });
}

void MonitorWindow::remove_channel() {
  const int row = channels_->selected_row();
  if (row < 0) {
    channel_status_->setText(QStringLiteral("先选中要删除的通道。"));
    return;
  }
  // Column 0 holds the channel's name.
  const Utf8 name = channels_->report_model()->cell(row, 0).toStdString();
  change_task_->restart([this, name](Bridge& bridge) {
    const Utf8 path = monitor::channels_path({});
    // The file as it is now, so a change another program made is kept.
    monitor::Channels channels = monitor::read_channels(path);
    QString error;
    if (!channels.ok()) {
      error = QStringLiteral("无法读取通知通道：") + utf8_text(channels.error);
    } else {
      // Every channel of that name is removed.
      std::erase_if(channels.channels, [&](const monitor::Channel& c) { return c.name == name; });
      error = write_channels(path, channels);
    }
    bridge.post([this, error, name = utf8_text(name)] {
      if (closing_) return;
      channel_status_->setText(error.isEmpty() ? QStringLiteral("已删除通道%1").arg(name) : error);
      channel_status_->setStyleSheet(error.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
      if (error.isEmpty()) refresh();
      Q_EMIT changed();
    });
  });
}

void MonitorWindow::test_channel() {
  const int row = channels_->selected_row();
  if (!overview_ || row < 0 || static_cast<size_t>(row) >= overview_->channels.channels.size()) {
    channel_status_->setText(QStringLiteral("先选中要测试的通道。"));
    return;
  }
  const monitor::Channel channel = overview_->channels.channels[static_cast<size_t>(row)];
  // Column 4 is the test column.
  channels_->report_model()->set_cell(row, 4, QStringLiteral("正在发送……"));
  channel_status_->setText(QStringLiteral("正在给%1发送测试消息……").arg(utf8_text(channel.name)));
  channel_status_->setStyleSheet(QString());
  test_task_->restart([this, channel](Bridge& bridge) {
    // The message goes out from the worker, so the window stays responsive while it is sent.
    const monitor::Delivery delivery = monitor::send_test(channel, store::now_seconds());
    const bool delivered = delivery.outcome == monitor::DeliveryOutcome::Delivered;
    const QString result = delivered ? QStringLiteral("已送达") : utf8_text(delivery.reason);
    bridge.post([this, delivered, result, name = utf8_text(channel.name)] {
      if (closing_) return;
      // Rows are found by name, since a refresh may have rebuilt the list while the message was on
      // its way.
      for (int r = 0; r < channels_->lv_row_count(); ++r)
        if (channels_->report_model()->cell(r, 0) == name) channels_->report_model()->set_cell(r, 4, result);
      channel_status_->setText(delivered ? QStringLiteral("%1：已送达").arg(name)
                                         : QStringLiteral("%1：没有送达。%2").arg(name, result));
      channel_status_->setStyleSheet(delivered ? QString() : QStringLiteral("color: #b00000"));
      Q_EMIT channel_tested();
    });
  });
}

void MonitorWindow::export_csv() { export_shown(true); }
void MonitorWindow::export_text() { export_shown(false); }

void MonitorWindow::export_shown(bool csv) {
  if (!overview_) return;
  std::vector<monitor::OverviewRow> rows;
  // Only the rows the filter shows, in shown_ order.
  for (int i : shown_) rows.push_back(overview_->rows[static_cast<size_t>(i)]);
  FileDialogRequest request{FileDialogKind::Save,
                            csv ? QStringLiteral("导出CSV") : QStringLiteral("导出文本"),
                            csv ? QStringLiteral("CSV文件 (*.csv)") : QStringLiteral("文本文件 (*.txt)"),
                            from_path(program_path({csv ? "站群监控.csv" : "站群监控.txt"}))};
  if (!file_dialog(request)) return;
  // A spreadsheet program reads UTF-8 only with a byte-order mark; the titles are the list's own.
  static const std::vector<std::string> titles = {"域名",     "总收录",   "24小时收录", "一周收录",
                                                  "百度反链", "收录变化", "访问",       "标题",
                                                  "IP",       "到期",     "报警",       "最后检查"};
  // The CSV gets the list's titles through spreadsheet_csv; the text export uses overview_text's
  // own layout.
  write_export(to_path(request.file_name),
               csv ? spreadsheet_csv(monitor::overview_csv(rows), titles) : monitor::overview_text(rows));
}

void MonitorWindow::set_status(const QString& text, bool problem) {
  status_->setText(text);
  // Problems show in red; any other text clears the style.
  status_->setStyleSheet(problem ? QStringLiteral("color: #b00000") : QString());
}

}  // namespace tessaly
