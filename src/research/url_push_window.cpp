/*
 * Builds the push window: a fixed-width left column with the site, the token, the URL list (with a
 * live line count and a clear button) and the start button, and a right column with the result
 * list, progress bar, summary label and export row. toggle_push checks the input on the GUI side,
 * then hands WorkerTask two closures that share one PushOptions: the first resets the list and
 * summary, and the second gets a Bridge, runs run_url_push through RowSink and a recording
 * wrapper, and shows the end message. RowSink reaches the widgets through the Bridge rather than
 * directly. export_results reads the rows back from the list.
 */
#include "research/url_push_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "core/http/pacing.h"
#include "core/text/files.h"
#include "gui/controls.h"
#include "gui/export_file.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/input_checks.h"
#include "gui/line_list.h"
#include "gui/progress_view.h"
#include "gui/recording.h"
#include "gui/worker_task.h"
#include "monitor/recording.h"
#include "research/url_push.h"

namespace tessaly {
namespace {

// These match the column order ID, URL, 状态 given to make_report_list in the constructor;
// export_results reads cells by the same indexes.
constexpr int kUrlColumn = 1, kStatusColumn = 2;
constexpr int kSummarySlot = 0;  // the summary label's text, for Bridge::post_latest

// Writes each URL's status into its row, moves the bar, and shows the summary after each batch.
class RowSink : public PushSink {
 public:
  // urls_ counts done URLs against the cleaned list's size, so the bar's total equals the number
  // of rows.
  RowSink(Bridge& bridge, ReportList* rows, QLabel* summary, ProgressReport progress, int total)
      : bridge_(bridge), rows_(rows), summary_(summary), progress_(std::move(progress)), urls_{0, total} {}

  void url_done(const PushedUrl& url) override {
    // Rows were appended in cleaned order, so the 1-based position maps to row position − 1;
    // position 3 lands in row 2.
    bridge_.set_cell(rows_, url.position - 1, kStatusColumn, push_status_cell(url));
    // A stopped run leaves the URLs of the request in flight without a call here, so done can end
    // below total.
    ++urls_.done;
    progress_(urls_);
  }
  void batch_done(const PushTotals& totals) override {
    // The pointer and the converted text are copied into the lambda, which runs after batch_done
    // has returned.
    QLabel* summary = summary_;
    const QString text = from_gbk(push_summary_text(totals));
    bridge_.post_latest(summary, kSummarySlot, [summary, text] { summary->setText(text); });
  }

 private:
  Bridge& bridge_;
  ReportList* rows_;
  QLabel* summary_;
  ProgressReport progress_;
  Progress urls_;
};

}  // namespace

UrlPushWindow::UrlPushWindow(store::StoreService& store_service, QWidget* parent)
    : ToolWindow(kWindow, parent), store_service_(store_service) {
  site_ = make_line_box(this, "编辑框站点");
  site_->setPlaceholderText(QStringLiteral("www.example.com 或 https://www.example.com"));
  token_ = make_line_box(this, "编辑框密钥");
  // The token is hidden as it is typed; it is read only when a run starts.
  token_->setEchoMode(QLineEdit::Password);
  token_->setPlaceholderText(QStringLiteral("站长平台给的token"));

  auto* url_group = make_group(this, "分组框网址", QStringLiteral("待推送的网址（一行一个）"));
  urls_ = make_list_box(url_group, "编辑框网址");
  auto* count = make_line_box(url_group, "编辑框个数");
  count->setMaximumWidth(70);
  count->setReadOnly(true);
  auto* clear_urls = make_button(url_group, "按钮清空", QStringLiteral("清空"));
  auto* url_layout = new QGridLayout(url_group);
  url_layout->addWidget(urls_, 0, 0, 1, 4);
  url_layout->addWidget(make_label(url_group, "标签个数", QStringLiteral("个数：")), 1, 0);
  url_layout->addWidget(count, 1, 1);
  url_layout->setColumnStretch(2, 1);
  url_layout->addWidget(clear_urls, 1, 3);

  start_ = make_button(this, "按钮开始推送", QStringLiteral("开始推送"));
  start_->setMinimumHeight(30);

  auto* left = new QGridLayout;
  left->addWidget(make_label(this, "标签站点", QStringLiteral("站点：")), 0, 0);
  left->addWidget(site_, 0, 1);
  left->addWidget(make_label(this, "标签密钥", QStringLiteral("准入密钥：")), 1, 0);
  left->addWidget(token_, 1, 1);
  left->addWidget(url_group, 2, 0, 1, 2);
  left->addWidget(start_, 3, 0, 1, 2);
  left->setRowStretch(2, 1);
  left->setContentsMargins(0, 0, 0, 0);
  auto* left_box = new QWidget(this);
  left_box->setLayout(left);
  left_box->setFixedWidth(280);

  rows_ = make_report_list(
      this, "超级列表框1",
      {{QStringLiteral("ID"), 50}, {QStringLiteral("URL"), 250}, {QStringLiteral("状态"), 150}});
  rows_->set_checkable(false);
  bar_ = make_progress(this, "进度条1");
  summary_ = make_label(this, "标签汇总", {});
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* clear_rows = make_button(this, "按钮清空列表", QStringLiteral("清空列表"));
  file_name_ = make_line_box(this, "编辑框导出文件", QStringLiteral("百度主动推送结果.txt"));
  file_name_->setMaximumWidth(180);
  auto* export_button = make_button(this, "按钮导出结果", QStringLiteral("导出结果"));
  auto* export_row = new QHBoxLayout;
  export_row->addWidget(clear_rows);
  export_row->addStretch(1);
  export_row->addWidget(file_name_);
  export_row->addWidget(export_button);
  auto* right = new QVBoxLayout;
  right->addWidget(rows_, 1);
  right->addWidget(bar_);
  right->addWidget(summary_);
  right->addLayout(export_row);

  auto* outer = new QHBoxLayout(this);
  outer->addWidget(left_box);
  outer->addLayout(right, 1);

  // While a run is active the start button shows 停止推送, and the site box, the token box and the
  // clear-list button are disabled.
  task_ = new WorkerTask(this);
  task_->set_start_button(start_, QStringLiteral("开始推送"), QStringLiteral("停止推送"));
  task_->disable_while_active({site_, token_, clear_rows});
  bind_line_count(urls_, count);
  bind_clear_button(clear_urls, urls_);
  bind_clear_button(clear_rows, rows_);
  connect(start_, &QPushButton::clicked, this, [this] { toggle_push(); });
  connect(export_button, &QPushButton::clicked, this, [this] { export_results(); });
}

void UrlPushWindow::toggle_push() {
  // Shared because both closures capture it and the worker one outlives this call; when the button
  // shows the stop wording, nothing is read and the options stay empty.
  auto options = std::make_shared<PushOptions>();
  if (!task_->shows_stop_wording()) {
    // Nothing starts (and the last run's rows stay) until site, token and list make sense.
    const std::string typed_site = to_gbk(site_->text());
    const std::string typed_token = to_gbk(token_->text());
    options->site = push_site(typed_site);
    options->token = push_token(typed_token);
    // Each box is checked for emptiness before validity, so the message is the specific one; the
    // chain stops at the first failing box.
    if (!require_text(site_,
                      QStringLiteral("请先填写站点（站长平台里验证过的网站），例如 www.example.com。")) ||
        !require_valid(site_, !options->site.empty(),
                       QStringLiteral("站点只填网站的地址，例如 www.example.com 或 https://www.example.com，"
                                      "不带路径和空格。")) ||
        !require_text(token_, QStringLiteral("请先填写准入密钥（token），站长平台的普通收录页面里有。")) ||
        !require_valid(token_, !options->token.empty(),
                       QStringLiteral("准入密钥只含字母和数字，请检查复制得是否完整。")) ||
        !require_lines(urls_, QStringLiteral("请先填写要推送的网址，一行一个。")))
      return;
    // A list with lines but no usable URL passes require_lines and is caught here: "foo" and an
    // empty line give no URLs, with not_url 1 and blank 1.
    options->list = clean_push_urls(box_lines(urls_));
    if (!require_valid(urls_, !options->list.urls.empty(),
                       QStringLiteral("没有可推送的网址：网址要以 http:// 或 https:// 开头，一行一个。")))
      return;
  }
  // Raw widget pointers are captured so that neither closure captures this.
  ReportList* rows = rows_;
  QProgressBar* bar = bar_;
  QLabel* summary = summary_;
  task_->toggle(
      [options, rows, bar, summary] {
        // The rows are replaced by the cleaned URLs numbered from 1, which is the order RowSink
        // relies on; the summary shows only the cleaning counts, with the quota still unknown.
        rows->lv_clear();
        rows->lv_append_numbered(options->list.urls);
        show_progress(bar, {0, static_cast<long long>(options->list.urls.size())});
        PushTotals before{.blank = options->list.blank,
                          .duplicate = options->list.duplicate,
                          .not_url = options->list.not_url};
        summary->setText(from_gbk(push_summary_text(before)));
      },
      [options, rows, bar, summary, &store_service = store_service_](Bridge& bridge) {
        // Pacing is set on the job before the first request is made.
        bridge.job().set_pacing(configured_pacing());
        RowSink sink(bridge, rows, summary, bar_progress(bridge, bar),
                     static_cast<int>(options->list.urls.size()));
        WindowRecording recording(bridge, store_service, store::Tool::Push);
        monitor::PushRecording recorded(sink, recording.run());
        // The run reports to the recording wrapper, which is built on the sink and the recording's
        // run.
        const PushResult result = run_url_push(bridge.job(), *options, recorded);
        // A full run shows no icon, a used-up quota an information icon, and a refusal an error
        // icon.
        const MessageFlags icon = result.end == PushEnd::Done          ? MessageFlags{}
                                  : result.end == PushEnd::QuotaUsedUp ? kIconInformation
                                                                       : kIconError;
        bridge.message_box(from_gbk(push_end_message(result)), icon);
      });
}

// The export takes whatever the list shows, including rows whose status was never written.
void UrlPushWindow::export_results() {
  std::vector<PushResultRow> rows;
  for (int r = 0; r < rows_->lv_row_count(); ++r)
    rows.push_back({rows_->lv_get_cell(r, kUrlColumn), rows_->lv_get_cell(r, kStatusColumn)});
  // The file name is typed by the user: a native name, not program text.
  write_export(program_folder() + "/" + to_path(file_name_->text()), push_export_text(rows));
}

}  // namespace tessaly
