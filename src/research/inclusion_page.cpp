/*
 * Builds the inclusion-query page and runs its queries. The left group holds the domain box with a
 * live line count and the start and pause buttons; the right group holds the six-column result
 * list, the state label and the export controls. A start goes through WorkerTask::toggle with two
 * callables. The first clears the list and copies the domain lines into options both callables
 * share. The second builds a ListSink and a monitor::InclusionRecording on top of it, then calls
 * run_inclusion_query, so every row and count reaches the widgets through the Bridge. Export reads
 * the list back cell by cell, and a double-click opens the selected domain's total search.
 */
#include "research/inclusion_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <optional>

#include "core/text/files.h"
#include "gui/controls.h"
#include "gui/export_file.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/input_checks.h"
#include "gui/line_list.h"
#include "gui/recording.h"
#include "gui/worker_task.h"
#include "monitor/recording.h"
#include "research/inclusion.h"

namespace tessaly {
namespace {

// Writes the worker's rows into the result list through the bridge, following the newest row,
// and counts the domains done ("n/m" in the state label) and how each went. A row is appended
// with its position in column 0, whatever rows the list already holds.
class ListSink : public InclusionSink {
 public:
  // The constructor already shows done_ over total_, so the label reads "已查询0/m" before the first
  // row arrives.
  ListSink(Bridge& bridge, ReportList* list, QLabel* state, int total)
      : bridge_(bridge), list_(list), state_(state), total_(total) {
    show_done();
  }

  void row_started(int position, const Text& domain) override {
    ReportList* list = list_;
    // bridge_.call hands back the lambda's result, the new list row. rows_ keeps it under the
    // worker's position so that later count_found calls find the right row. The lambda copies the
    // list pointer instead of using this.
    rows_[position] = bridge_.call([list, position, domain] {
      int row = list->lv_insert_row(-1, to_text(position));
      list->lv_set_cell(row, 1, domain);
      list->lv_ensure_visible(row);
      return row;
    });
    // Each domain's outcome starts afresh, so the first count of a domain is taken as it is rather
    // than combined with the previous domain's.
    domain_outcome_.reset();
  }

  void count_found(int position, int column, const Text& count, ItemOutcome outcome) override {
    bridge_.set_cell(list_, rows_[position], column, count);
    // Example: a domain with Result, then Failed, holds combined_outcome(Result, Failed) after its
    // second count.
    domain_outcome_ = domain_outcome_ ? combined_outcome(*domain_outcome_, outcome) : outcome;
    // Only the Links query's column closes a domain. Its outcome so far is counted once into
    // domains_ and done_ moves on, so the label advances per domain, not per count.
    if (column != static_cast<int>(InclusionQuery::Links) + 1) return;
    domains_.add(*domain_outcome_);
    ++done_;
    show_done();
  }

  // "查询完毕" and the failure tail of the domains.
  void show_end() {
    QLabel* state = state_;
    // The failure tail is GBK text, so it is converted before it is appended to the Qt string.
    const QString text = QStringLiteral("查询完毕") + from_gbk(failures_tail(domains_));
    // The lambda holds copies of the label pointer and the text. The sink lives on the worker's
    // stack and may be gone before the window thread runs the post.
    bridge_.post([state, text] { state->setText(text); });
  }

 private:
  void show_done() {
    QLabel* state = state_;
    // Example: with total_ 5 and two domains closed, the label reads "已查询2/5".
    const QString text = QStringLiteral("已查询%1/%2").arg(done_).arg(total_);
    bridge_.post([state, text] { state->setText(text); });
  }

  Bridge& bridge_;
  ReportList* list_;
  QLabel* state_;
  const int total_;
  int done_ = 0;
  // Worker position to list row index, filled by row_started.
  std::map<int, int> rows_;
  std::optional<ItemOutcome> domain_outcome_;  // the current domain's queries so far
  // One outcome per closed domain, read by failures_tail at the end.
  OutcomeCounts domains_;
};

}  // namespace

InclusionPage::InclusionPage(store::StoreService& store_service, QWidget* parent)
    : QWidget(parent), store_service_(store_service) {
  setObjectName(QStringLiteral("InclusionPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The outer frame has no title; it only carries the two groups side by side.
  auto* frame = make_group(this, "分组框7", {});
  outer->addWidget(frame);

  // Left: the domains to query.
  auto* domain_group = make_group(frame, "分组框8", QStringLiteral("需要查询的网站一行一个"));
  domain_group->setFixedWidth(240);
  // The domain box starts filled with the sample file's lines.
  domains_ = make_list_box(domain_group, "编辑框域名框", data_text("samples/inclusion_domains.txt"));
  auto* hint = make_label(domain_group, "标签12", QStringLiteral("注意：域名查询不要带www"));
  auto* count_label = make_label(domain_group, "标签11", QStringLiteral("个数："));
  auto* count = make_line_box(domain_group, "编辑框百度查询域名个数");
  count->setMaximumWidth(70);
  auto* clear_domains = make_button(domain_group, "按钮百度查询清空", QStringLiteral("清空"));
  start_ = make_button(domain_group, "按钮收录开始查询", QStringLiteral("开始查询"));
  pause_ = make_button(domain_group, "按钮停止查询", QStringLiteral("暂停查询"));
  for (QPushButton* b : {clear_domains, start_, pause_}) b->setMinimumHeight(28);

  auto* domain_layout = new QVBoxLayout(domain_group);
  domain_layout->addWidget(domains_, 1);
  domain_layout->addWidget(hint);
  auto* count_row = new QHBoxLayout;
  count_row->addWidget(count_label);
  count_row->addWidget(count);
  count_row->addStretch(1);
  count_row->addWidget(clear_domains);
  domain_layout->addLayout(count_row);
  auto* run_row = new QHBoxLayout;
  run_row->addWidget(start_);
  run_row->addWidget(pause_);
  domain_layout->addLayout(run_row);

  // Right: one row per domain, and the export.
  auto* result_group = make_group(frame, "分组框9", QStringLiteral("查询的结果"));
  results_ = make_report_list(result_group, "超级列表框百度收录",
                              {{QStringLiteral("ID"), 80},
                               {QStringLiteral("域名"), 120},
                               {QStringLiteral("百度总收录"), 100},
                               {QStringLiteral("24小时收录"), 100},
                               {QStringLiteral("一周收录"), 100},
                               {QStringLiteral("百度反链"), 100}});
  state_ = make_label(result_group, "标签查询状态", QString());
  auto* clear_results = make_button(result_group, "按钮清空", QStringLiteral("清空"));
  file_name_ = make_line_box(result_group, "编辑框7", QStringLiteral("百度收录.txt"));
  file_name_->setMaximumWidth(160);
  auto* export_button = make_button(result_group, "按钮导出数据", QStringLiteral("导出数据"));
  for (QPushButton* b : {clear_results, export_button}) b->setMinimumHeight(28);

  auto* result_layout = new QVBoxLayout(result_group);
  result_layout->addWidget(results_, 1);
  auto* export_row = new QHBoxLayout;
  export_row->addWidget(clear_results);
  export_row->addWidget(state_, 1);
  export_row->addWidget(file_name_);
  export_row->addWidget(export_button);
  result_layout->addLayout(export_row);

  auto* row = new QHBoxLayout(frame);
  row->addWidget(domain_group);
  row->addWidget(result_group, 1);

  task_ = new WorkerTask(this);
  task_->set_start_button(start_, QStringLiteral("开始查询"), QStringLiteral("停止查询"));
  task_->set_pause_button(pause_, QStringLiteral("暂停查询"), QStringLiteral("继续查询"));
  // The count box follows the domain box's line count as it is edited.
  bind_line_count(domains_, count);
  bind_clear_button(clear_domains, domains_);
  bind_clear_button(clear_results, results_);
  connect(start_, &QPushButton::clicked, this, [this] { toggle_inclusion_query(); });
  connect(pause_, &QPushButton::clicked, this, [this] { task_->toggle_pause(); });
  connect(export_button, &QPushButton::clicked, this, [this] { export_inclusion_results(); });
  connect(results_, &ReportList::row_double_clicked, this, [this] { open_site_search(); });
  connect(task_, &Task::finished, this, [this](const JobOutcome& outcome) {
    // Example: stopped with the label at "已查询3/10", the label then reads "查询已停止，已查询3/10".
    if (outcome.end == JobEnd::Stopped) state_->setText(QStringLiteral("查询已停止，") + state_->text());
  });
}

void InclusionPage::toggle_inclusion_query() {
  // While the button shows the stop wording the click stops the run, so the domain check is made
  // only before a start.
  if (!task_->shows_stop_wording() &&
      !require_lines(domains_, QStringLiteral("请先填写要查询的域名，一行一个。")))
    return;  // the results of the last run stay
  // Shared because both callables need it: the first fills domains and the second reads them when
  // the worker runs.
  auto options = std::make_shared<InclusionOptions>();
  ReportList* list = results_;
  QLabel* state = state_;
  task_->toggle(
      [this, options, list] {
        list->lv_clear();
        // The domains are read once, at the start; edits made during the run do not change it.
        options->domains = split_lines(box_text(domains_));
      },
      [options, list, state, &store_service = store_service_](Bridge& bridge) {
        // The total is the number of split lines, which is the m of "n/m".
        ListSink sink(bridge, list, state, static_cast<int>(options->domains.size()));
        WindowRecording recording(bridge, store_service, store::Tool::Inclusion);
        monitor::InclusionRecording recorded(sink, recording.run());
        run_inclusion_query(bridge.job(), *options, recorded);
        // The end text is written only when run_inclusion_query returns to this line.
        sink.show_end();
      });
}

void InclusionPage::export_inclusion_results() {
  std::vector<InclusionRow> rows;
  for (int r = 0; r < results_->lv_row_count(); ++r) {
    // Column 0, the position, is left out; cells 1 to 5 (domain and four counts) make an
    // InclusionRow.
    rows.push_back({results_->lv_get_cell(r, 1), results_->lv_get_cell(r, 2), results_->lv_get_cell(r, 3),
                    results_->lv_get_cell(r, 4), results_->lv_get_cell(r, 5)});
  }
  // The file name is typed by the user: it is a native name, not program text.
  std::string path = program_folder() + "/" + to_path(file_name_->text());
  // The file always lands in the program folder, whatever the name box holds.
  write_export(path, inclusion_export_text(rows));
}

void InclusionPage::open_site_search() {
  int row = results_->selected_row();
  // selected_row is negative when nothing is selected, and then nothing opens.
  if (row < 0) return;
  // The URL comes from the row's domain cell and the Total query. It is GBK text, so it is
  // converted for the shell.
  std::string url = inclusion_query_url(results_->lv_get_cell(row, 1), InclusionQuery::Total);
  shell_open(QStringLiteral("open"), from_gbk(url));
}

}  // namespace tessaly
