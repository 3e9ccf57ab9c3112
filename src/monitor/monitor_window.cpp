#include "monitor/monitor_window.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

#include "core/jobs/job.h"
#include "core/store/store_service.h"
#include "core/text/files.h"
#include "gui/controls.h"
#include "gui/export_file.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/report_list.h"
#include "gui/worker_task.h"
#include "monitor/alerts.h"
#include "monitor/overview.h"

namespace tessaly {

struct MonitorWindow::Overview {
  std::vector<monitor::OverviewRow> rows;
  std::vector<std::vector<QString>> cells;  // the list's cells of each row
  std::vector<monitor::Alert> alerts;
  std::vector<std::vector<QString>> alert_cells;
  std::vector<store::AlertRule> rules;
  QString error;  // the store could not be read
};

struct MonitorWindow::History {
  QString domain;
  QList<QPointF> total, day, week;  // x: milliseconds since 1970
  QList<QPointF> up, down;          // reachable at y = 1, unreachable at y = 0
  qint64 first_ms = 0, last_ms = 0;
  double top_total = 0, top_recent = 0;
  QString error;
};

namespace {

constexpr qint64 kDayMs = 86'400'000;

// The domain list's columns.
enum Column {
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
  store::AlertKind kind;
  const char* prefix;  // before the value ("" for rules without one)
  const char* suffix;
  int minimum, maximum;
  const char* meaning;
};
constexpr RuleLayout kRuleLayouts[] = {
    {store::AlertKind::InclusionDrop, "至少", "%", 1, 100, "总收录比上次下降这么多，或降到0"},
    {store::AlertKind::DayZero, "连续", "次", 1, 50, "24小时收录连续这么多次为0"},
    {store::AlertKind::TitleChanged, "", "", 0, 0, "网站标题和上次不一样（可能被黑或被劫持）"},
    {store::AlertKind::Unreachable, "连续", "次", 1, 50, "连续这么多次打不开或读不到标题"},
    {store::AlertKind::Expiry, "", "天内", 0, 3650, "域名在这么多天内到期（或已到期）"},
    {store::AlertKind::NewlyCensored, "", "", 0, 0, "上次正常的关键词这次被屏蔽"},
};

QString qtext(const Text& gbk_text) { return from_gbk(gbk_text); }

std::vector<QString> row_cells(const monitor::OverviewRow& r) {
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

QChartView* make_chart(QWidget* parent, const char* name, const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->setMargins(QMargins(2, 2, 2, 2));
  auto* view = new QChartView(chart, parent);
  view->setObjectName(QString::fromUtf8(name));
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumHeight(160);
  return view;
}

template <class Series>
Series* add_series(QChart* chart, const QString& name, QAbstractAxis* x, QAbstractAxis* y) {
  auto* series = new Series;
  series->setName(name);
  series->setObjectName(name);
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
  return series;
}

QDateTimeAxis* time_axis_of(QChart* chart) {
  return qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0));
}

}  // namespace

MonitorWindow::MonitorWindow(store::StoreService& store_service, QWidget* parent)
    : ToolWindow(kWindow, parent), store_service_(store_service) {
  // Top: the filter, refresh and exports, and the status line.
  auto* filter_label = make_label(this, "标签筛选", QStringLiteral("筛选："));
  filter_ = make_line_box(this, "编辑框筛选");
  filter_->setPlaceholderText(QStringLiteral("域名、标题或IP"));
  filter_->setClearButtonEnabled(true);
  filter_->setMaximumWidth(220);
  // The alert filter: every domain, those with any alert, or those with an alert of one rule.
  QStringList alert_choices = {QStringLiteral("全部域名"), QStringLiteral("有报警的域名")};
  for (const RuleLayout& layout : kRuleLayouts) alert_choices << qtext(monitor::alert_title(layout.kind));
  alert_filter_ = make_combo(this, "组合框报警", alert_choices);
  auto* refresh_button = make_button(this, "按钮刷新", QStringLiteral("刷新"));
  auto* export_csv_button = make_button(this, "按钮导出CSV", QStringLiteral("导出CSV"));
  auto* export_text_button = make_button(this, "按钮导出文本", QStringLiteral("导出文本"));
  status_ = make_label(this, "标签状态", QStringLiteral("正在读取……"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* top = new QHBoxLayout;
  top->addWidget(filter_label);
  top->addWidget(filter_);
  top->addWidget(alert_filter_);
  top->addWidget(refresh_button);
  top->addWidget(export_csv_button);
  top->addWidget(export_text_button);
  top->addSpacing(12);
  top->addWidget(status_, 1);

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
  inclusion_chart_ = make_chart(charts_page, "图表收录", QStringLiteral("收录走势"));
  access_chart_ = make_chart(charts_page, "图表访问", QStringLiteral("访问走势"));
  auto* charts_layout = new QVBoxLayout(charts_page);
  charts_layout->setContentsMargins(4, 4, 4, 4);
  charts_layout->addWidget(history_title_);
  charts_layout->addWidget(inclusion_chart_, 3);
  charts_layout->addWidget(access_chart_, 2);
  side->addTab(charts_page, QStringLiteral("走势图"));

  auto* rules_page = new QWidget(side);
  rules_page->setObjectName(QStringLiteral("page报警规则"));
  auto* rules_grid = new QGridLayout;
  int line = 0;
  for (const RuleLayout& layout : kRuleLayouts) {
    const QString title = qtext(monitor::alert_title(layout.kind));
    const std::string check_name = "选择框" + title.toStdString();
    RuleBoxes boxes{layout.kind, make_check(rules_page, check_name.c_str(), title, true), nullptr};
    rules_grid->addWidget(boxes.enabled, line, 0);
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

  auto* upper = new QSplitter(Qt::Horizontal, this);
  upper->addWidget(domains_);
  upper->addWidget(side);
  upper->setStretchFactor(0, 3);
  upper->setStretchFactor(1, 2);
  auto* lower = new QSplitter(Qt::Vertical, this);
  lower->addWidget(upper);
  lower->addWidget(alerts_);
  lower->setStretchFactor(0, 3);
  lower->setStretchFactor(1, 1);
  lower->setSizes({470, 170});
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lower, 1);

  // The inclusion chart: the total on the left axis, the 24-hour and week counts on the right
  // (they are far smaller); the access chart: each check as a point, up or down.
  QChart* chart = inclusion_chart_->chart();
  auto* time = new QDateTimeAxis;
  auto* totals = new QValueAxis;
  auto* recent = new QValueAxis;
  totals->setLabelFormat(QStringLiteral("%i"));
  totals->setTitleText(QStringLiteral("总收录"));
  recent->setLabelFormat(QStringLiteral("%i"));
  recent->setTitleText(QStringLiteral("24小时 / 一周"));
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
  state->setRange(-0.5, 1.5);
  chart->addAxis(time, Qt::AlignBottom);
  chart->addAxis(state, Qt::AlignLeft);
  auto* up = add_series<QScatterSeries>(chart, QStringLiteral("正常"), time, state);
  auto* down = add_series<QScatterSeries>(chart, QStringLiteral("无法访问"), time, state);
  up->setColor(QColor(40, 150, 60));
  down->setColor(QColor(200, 40, 40));
  for (QScatterSeries* s : {up, down}) {
    s->setMarkerSize(7);
    s->setBorderColor(Qt::transparent);
  }

  load_task_ = new WorkerTask(this);
  history_task_ = new WorkerTask(this);
  save_task_ = new WorkerTask(this);

  connect(refresh_button, &QPushButton::clicked, this, [this] { refresh(); });
  connect(export_csv_button, &QPushButton::clicked, this, [this] { export_csv(); });
  connect(export_text_button, &QPushButton::clicked, this, [this] { export_text(); });
  connect(save, &QPushButton::clicked, this, [this] { save_rules(); });
  connect(filter_, &QLineEdit::textChanged, this, [this] { apply_filter(); });
  connect(alert_filter_, &QComboBox::currentIndexChanged, this, [this] { apply_filter(); });
  connect(domains_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) show_history(current.row());
          });
  // An alert picks its domain in the list, when the list shows it.
  connect(alerts_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!current.isValid()) return;
            const int row = domains_->lv_find_row(alerts_->lv_get_cell(current.row(), 0));
            if (row >= 0) domains_->setCurrentIndex(domains_->report_model()->index(row, 0));
          });
  refresh();
}

MonitorWindow::~MonitorWindow() {
  // The tasks go first: stopping applies their queued writes, which must find no control gone
  // and are dropped here.
  closing_ = true;
  for (WorkerTask* task : {load_task_, history_task_, save_task_}) delete task;
}

void MonitorWindow::refresh() {
  status_->setText(QStringLiteral("正在读取……"));
  load_task_->restart([this](Bridge& bridge) {
    auto overview = std::make_shared<Overview>();
    auto read = [&]() -> std::string {
      auto opened = store_service_.store();
      if (!opened.ok()) return opened.error;
      store::Store& store = *opened.value;
      auto rows = monitor::domain_rows(store);
      if (!rows.ok()) return rows.error;
      auto alerts = monitor::find_alerts(store, store::now_seconds());
      if (!alerts.ok()) return alerts.error;
      auto rules = store.alert_rules();
      if (!rules.ok()) return rules.error;
      overview->rows = monitor::overview_rows(rows.value, alerts.value);
      overview->alerts = std::move(alerts.value);
      overview->rules = std::move(rules.value);
      return {};
    };
    if (std::string error = read(); !error.empty()) overview->error = QString::fromUtf8(error);
    bridge.job().checkpoint();
    overview->cells.reserve(overview->rows.size());
    for (const monitor::OverviewRow& r : overview->rows) overview->cells.push_back(row_cells(r));
    for (const monitor::Alert& a : overview->alerts)
      overview->alert_cells.push_back({qtext(a.item), qtext(monitor::alert_title(a.rule)), qtext(a.detail),
                                       qtext(monitor::local_time_text(a.at))});
    bridge.post([this, overview] {
      if (!closing_) show_overview(overview);
    });
  });
}

void MonitorWindow::show_overview(std::shared_ptr<const Overview> overview) {
  overview_ = std::move(overview);
  if (!overview_->error.isEmpty()) {
    domains_->lv_clear();
    alerts_->lv_clear();
    shown_.clear();
    set_status(QStringLiteral("无法读取站群监控的数据库：") + overview_->error, true);
    Q_EMIT refreshed();
    return;
  }
  for (const RuleBoxes& boxes : rule_boxes_) {
    for (const store::AlertRule& rule : overview_->rules) {
      if (rule.kind != boxes.kind) continue;
      boxes.enabled->setChecked(rule.enabled);
      if (boxes.value) boxes.value->setValue(rule.value);
    }
  }
  fill_lists(true);
  Q_EMIT refreshed();
}

void MonitorWindow::apply_filter() { fill_lists(false); }

void MonitorWindow::fill_lists(bool new_overview) {
  if (!overview_ || !overview_->error.isEmpty()) return;
  // The selected domain stays selected when it is still shown.
  const int selected = domains_->selected_row();
  const QString selected_domain =
      selected >= 0 ? domains_->report_model()->cell(selected, kDomain) : QString();
  monitor::OverviewFilter filter;
  filter.text = to_gbk(filter_->text().trimmed());
  const int choice = alert_filter_->currentIndex();
  filter.alerts = choice <= 0   ? monitor::OverviewFilter::Alerts::All
                  : choice == 1 ? monitor::OverviewFilter::Alerts::Any
                                : monitor::OverviewFilter::Alerts::Rule;
  if (choice >= 2) filter.rule = kRuleLayouts[choice - 2].kind;
  shown_.clear();
  std::vector<std::vector<QString>> cells;
  int alerted = 0;
  for (size_t i = 0; i < overview_->rows.size(); ++i) {
    const monitor::OverviewRow& row = overview_->rows[i];
    alerted += row.alerts.empty() ? 0 : 1;
    if (!monitor::row_passes(row, filter)) continue;
    shown_.push_back(static_cast<int>(i));
    cells.push_back(overview_->cells[i]);
  }
  QSignalBlocker quiet(domains_->selectionModel());
  domains_->lv_clear();
  domains_->report_model()->insert_rows(0, std::move(cells));
  for (size_t k = 0; k < shown_.size(); ++k)
    if (!overview_->rows[static_cast<size_t>(shown_[k])].alerts.empty())
      domains_->report_model()->set_highlighted(static_cast<int>(k), true);
  if (!selected_domain.isEmpty()) {
    const int row = domains_->lv_find_row(to_gbk(selected_domain));
    if (row >= 0) domains_->setCurrentIndex(domains_->report_model()->index(row, 0));
    if (row >= 0 && new_overview) show_history(row);  // its history may have grown
  }
  quiet.unblock();

  std::vector<std::vector<QString>> alert_cells;
  for (size_t i = 0; i < overview_->alerts.size(); ++i)
    if (monitor::alert_passes(overview_->alerts[i], filter)) alert_cells.push_back(overview_->alert_cells[i]);
  alerts_->lv_clear();
  alerts_->report_model()->insert_rows(0, std::move(alert_cells));

  if (overview_->rows.empty() && overview_->alerts.empty()) {
    set_status(QStringLiteral("还没有记录。收录查询、网站访问、域名信息查询、批量查IP、域名挖掘关键词、"
                              "违禁词过滤和主动推送的结果都会记录在这里。"),
               false);
    return;
  }
  set_status(QStringLiteral("共%1个域名，显示%2个；%3个域名有报警，报警共%4条")
                 .arg(overview_->rows.size())
                 .arg(shown_.size())
                 .arg(alerted)
                 .arg(overview_->alerts.size()),
             false);
}

void MonitorWindow::show_history(int row) {
  if (!overview_ || row < 0 || static_cast<size_t>(row) >= shown_.size()) return;
  const Text domain = overview_->rows[static_cast<size_t>(shown_[static_cast<size_t>(row)])].domain;
  history_title_->setText(QStringLiteral("%1：正在读取走势……").arg(qtext(domain)));
  history_task_->restart([this, domain](Bridge& bridge) {
    auto history = std::make_shared<History>();
    history->domain = qtext(domain);
    auto opened = store_service_.store();
    auto found = opened.ok() ? monitor::domain_history(*opened.value, domain)
                             : store::StoreResult<monitor::DomainHistory>{{}, opened.error};
    if (!found.ok()) history->error = QString::fromUtf8(found.error);
    qint64 first = 0, last = 0;
    auto span = [&](std::int64_t at) {
      const qint64 ms = at * 1000;
      first = first ? std::min(first, ms) : ms;
      last = std::max(last, ms);
      return static_cast<double>(ms);
    };
    for (const store::ItemResult& r : found.value.inclusion) {
      if (!store::has_values(r.outcome)) continue;  // a failed check has no counts to draw
      const double x = span(r.at);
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
    bridge.post([this, history] {
      if (!closing_) show_history_charts(*history);
    });
  });
}

void MonitorWindow::show_history_charts(const History& h) {
  if (!h.error.isEmpty()) {
    history_title_->setText(QStringLiteral("%1：无法读取走势：%2").arg(h.domain, h.error));
    Q_EMIT history_shown();
    return;
  }
  const int checks = static_cast<int>(h.up.size() + h.down.size());
  history_title_->setText(
      QStringLiteral("%1：%2次收录查询，%3次访问检查").arg(h.domain).arg(h.total.size()).arg(checks));
  // A single day still gets a readable axis.
  const qint64 first = h.first_ms ? h.first_ms : QDateTime::currentMSecsSinceEpoch();
  const qint64 last = std::max(h.last_ms, first + kDayMs);
  const QString format = last - first > 180 * kDayMs ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("MM-dd");
  for (QChartView* view : {inclusion_chart_, access_chart_}) {
    QDateTimeAxis* axis = time_axis_of(view->chart());
    axis->setFormat(format);
    axis->setRange(QDateTime::fromMSecsSinceEpoch(first - kDayMs / 4),
                   QDateTime::fromMSecsSinceEpoch(last + kDayMs / 4));
  }
  QChart* chart = inclusion_chart_->chart();
  const QList<QAbstractSeries*> series = chart->series();
  static_cast<QLineSeries*>(series[0])->replace(h.total);
  static_cast<QLineSeries*>(series[1])->replace(h.day);
  static_cast<QLineSeries*>(series[2])->replace(h.week);
  // Round ticks from 0 to a little above the highest count.
  const QList<QAbstractAxis*> values = chart->axes(Qt::Vertical);
  const double tops[] = {h.top_total, h.top_recent};
  for (int i = 0; i < 2; ++i) {
    auto* axis = static_cast<QValueAxis*>(values[i]);
    axis->setRange(0.0, std::max(4.0, tops[i] * 1.05));
    axis->applyNiceNumbers();
  }
  const QList<QAbstractSeries*> states = access_chart_->chart()->series();
  static_cast<QScatterSeries*>(states[0])->replace(h.up);
  static_cast<QScatterSeries*>(states[1])->replace(h.down);
  Q_EMIT history_shown();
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
  save_task_->restart([this, rules](Bridge& bridge) {
    auto opened = store_service_.store();
    const store::StoreStatus saved =
        opened.ok() ? opened.value->save_alert_rules(rules) : store::StoreStatus{opened.error};
    bridge.post([this, error = QString::fromUtf8(saved.error)] {
      if (closing_) return;
      if (!error.isEmpty()) {
        set_status(QStringLiteral("报警规则没有保存：") + error, true);
        return;
      }
      refresh();  // the alerts follow the new rules
    });
  });
}

void MonitorWindow::export_csv() { export_shown(true); }
void MonitorWindow::export_text() { export_shown(false); }

void MonitorWindow::export_shown(bool csv) {
  if (!overview_) return;
  std::vector<monitor::OverviewRow> rows;
  for (int i : shown_) rows.push_back(overview_->rows[static_cast<size_t>(i)]);
  FileDialogRequest request{FileDialogKind::Save,
                            csv ? QStringLiteral("导出CSV") : QStringLiteral("导出文本"),
                            csv ? QStringLiteral("CSV文件 (*.csv)") : QStringLiteral("文本文件 (*.txt)"),
                            from_path(program_path({csv ? "站群监控.csv" : "站群监控.txt"}))};
  if (!file_dialog(request)) return;
  write_export(to_path(request.file_name), csv ? monitor::overview_csv(rows) : monitor::overview_text(rows));
}

void MonitorWindow::set_status(const QString& text, bool problem) {
  status_->setText(text);
  status_->setStyleSheet(problem ? QStringLiteral("color: #b00000") : QString());
}

}  // namespace tessaly
