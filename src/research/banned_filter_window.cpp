/*
 * Builds the filter window: a keyword box with a live line count and a thread box on the left, a
 * four-column report list and a summary label on the right. The start button toggles a WorkerTask
 * whose first callback copies the box lines into a shared list and numbers them into the report
 * list, and whose second, given a Bridge, runs run_banned_check with rows written back through the
 * bridge and the run recorded in the store. Filtering reads the keyword and status columns back
 * out of the list, so it works on whatever the last run left there.
 */
#include "research/banned_filter_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/http/pacing.h"
#include "core/jobs/pool.h"
#include "core/text/charset.h"
#include "gui/controls.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/input_checks.h"
#include "gui/line_list.h"
#include "gui/recording.h"
#include "gui/worker_task.h"
#include "monitor/recording.h"
#include "research/banned_filter.h"

namespace tessaly {
namespace {

// Column 0 holds the row number, so keyword, status and worker note sit at 1, 2 and 3; the row
// sink, the filter and the double-click search all read or write by these indices.
constexpr int kKeywordColumn = 1, kStatusColumn = 2, kThreadColumn = 3;

// Shows each check in its row: the worker while it runs, then the status.
class BannedRows : public BannedCheckSink {
 public:
  // Writes cells only through the bridge, since its calls come from pool workers rather than from
  // the window.
  BannedRows(Bridge& bridge, ReportList* list) : bridge_(bridge), list_(list) {}
  void check_started(int row, int worker) override {
    bridge_.set_cell(list_, row, kThreadColumn, pool_busy_note(worker));
  }
  // The status cell is written before the worker cell switches to the done note; the keyword
  // argument is not needed because the row index locates the cells.
  void keyword_checked(int row, const Text&, const BannedCheck& check) override {
    bridge_.set_cell(list_, row, kStatusColumn, check.status);
    bridge_.set_cell(list_, row, kThreadColumn, pool_done_note());
  }

 private:
  Bridge& bridge_;
  ReportList* list_;
};

}  // namespace

BannedFilterWindow::BannedFilterWindow(store::StoreService& store_service, QWidget* parent)
    : ToolWindow(kWindow, parent), store_service_(store_service) {
  keywords_ = make_list_box(this, "编辑框1", data_text("samples/banned_keywords.txt"));
  auto* count = make_line_box(this, "编辑框个数");
  threads_ = make_line_box(this, "编辑框线程", QStringLiteral("10"));
  for (QLineEdit* box : {count, threads_}) box->setMaximumWidth(60);
  start_ = make_button(this, "按钮1", QStringLiteral("开始查询"));
  auto* clear = make_button(this, "按钮2", QStringLiteral("清空"));
  auto* filter = make_button(this, "按钮3", QStringLiteral("过滤"));
  rows_ = make_report_list(this, "超级列表框1",
                           {{QStringLiteral("ID"), 50},
                            {QStringLiteral("关键词"), 130},
                            {QStringLiteral("状态"), 150},
                            {QStringLiteral("线程ID"), 150}});
  summary_ = make_label(this, "标签3", {});

  auto* left = new QGridLayout;
  left->addWidget(keywords_, 0, 0, 1, 4);
  left->addWidget(make_label(this, "标签2", QStringLiteral("个数：")), 1, 0);
  left->addWidget(count, 1, 1);
  left->addWidget(make_label(this, "标签1", QStringLiteral("线程：")), 2, 0);
  left->addWidget(threads_, 2, 1);
  left->setColumnStretch(3, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start_, clear, filter}) {
    b->setMinimumHeight(28);
    buttons->addWidget(b);
  }
  left->addLayout(buttons, 3, 0, 1, 4);
  auto* left_widget = new QWidget(this);
  left_widget->setLayout(left);
  left_widget->setFixedWidth(200);
  left->setContentsMargins(0, 0, 0, 0);

  auto* right = new QVBoxLayout;
  right->addWidget(rows_, 1);
  right->addWidget(summary_);
  auto* outer = new QHBoxLayout(this);
  outer->addWidget(left_widget);
  outer->addLayout(right, 1);

  task_ = new WorkerTask(this);
  // The two labels are the button's idle and running wording; toggle_banned_check tells the two
  // states apart by which one is shown.
  task_->set_start_button(start_, QStringLiteral("开始查询"), QStringLiteral("停止查询"));
  // Stopping ends the dispatch only: the checks already started finish and write their rows.
  task_->set_stop_finishes_started(true);
  // limit_ is a shared atomic tied to the thread box; the run reads it through load() as it
  // dispatches, so editing the box mid-run changes how many checks start next.
  limit_ = live_number(threads_);
  bind_line_count(keywords_, count);
  bind_clear_button(clear, keywords_);
  connect(start_, &QPushButton::clicked, this, [this] { toggle_banned_check(); });
  connect(filter, &QPushButton::clicked, this, [this] { filter_normal_keywords(); });
  connect(rows_, &ReportList::row_double_clicked, this, [this] { open_row_search(); });
}

void BannedFilterWindow::toggle_banned_check() {
  // A run with no keyword, or with a thread count no worker could start under, would never end.
  if (!task_->shows_stop_wording() &&
      (!require_lines(keywords_, QStringLiteral("请先填写要检测的关键词，一行一个。")) ||
       !require_thread_count(threads_)))
    return;
  // The keywords are held in a shared_ptr that the first callback fills and the second reads, so
  // the running job keeps its own copy after this call returns.
  auto keywords = std::make_shared<TextList>();
  ReportList* list = rows_;
  std::shared_ptr<std::atomic<int>> limit = limit_;
  task_->toggle(
      [this, keywords, list] {
        *keywords = box_lines(keywords_);
        list->lv_clear();
        list->lv_append_numbered(*keywords);
      },
      [keywords, list, limit, &store_service = store_service_](Bridge& bridge) {
        bridge.job().set_pacing(configured_pacing());
        WindowRecording recording(bridge, store_service, store::Tool::Banned);
        BannedRows rows(bridge, list);
        // Wraps the row sink so each checked keyword is both shown in its row and recorded under
        // the run; both recording objects live only as long as the worker body.
        monitor::BannedRecording recorded(rows, recording.run());
        const BannedRunResult result =
            run_banned_check(bridge.job(), {*keywords, [limit] { return limit->load(); }}, recorded);
        // The closing message appears only after a complete run; a run that was wound down ends
        // without one.
        if (result.complete)
          bridge.message_box(QStringLiteral("处理完毕") + from_gbk(failures_tail(result.counts)));
      });
}

void BannedFilterWindow::filter_normal_keywords() {
  TextList keywords, statuses;
  // Rebuilds parallel keyword and status lists from every row of the report list, so rows not
  // checked yet pass an empty status.
  const int n = rows_->lv_row_count();
  keywords.reserve(static_cast<size_t>(n));
  statuses.reserve(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    keywords.push_back(rows_->lv_get_cell(r, kKeywordColumn));
    statuses.push_back(rows_->lv_get_cell(r, kStatusColumn));
  }
  BannedFilterResult result = tessaly::filter_normal_keywords(keywords, statuses);
  // The box then holds only the normal keywords, each ended by CR LF, replacing the list that was
  // checked.
  set_box_text(keywords_, result.keywords);
  summary_->setText(from_gbk(banned_filter_label(result)));
}

void BannedFilterWindow::open_row_search() {
  int row = rows_->selected_row();
  // A negative row means nothing is selected; otherwise the browser opens the same URL the check
  // requested for that keyword.
  if (row < 0) return;
  shell_open(QStringLiteral("open"), from_gbk(banned_search_url(rows_->lv_get_cell(row, kKeywordColumn))));
}

}  // namespace tessaly
