/*
 * Builds the keyword miner page and drives its runs. The constructor lays out the one-column
 * result list, the seed box, the run buttons, six source boxes in a grid, the "must contain" box,
 * a bar counting ended sources and the help links. It also copies the seed, that box and the
 * source ticks into the shared live_ state, keeping it current on every edit. A search starts a
 * WorkerTask whose job runs run_keyword_miner, and admissions call show_admitted back on the GUI
 * thread through the run's bridge. show_admitted moves pending keywords into backlog_ and then
 * into the list in bounded batches. The task's outcome waits in ended_ until the backlog is shown,
 * and announce_end then reports it from the counts the job left in run_end_.
 */
#include "research/keyword_miner_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/http/pacing.h"
#include "gui/controls.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/input_checks.h"
#include "gui/progress_view.h"
#include "gui/report_list.h"
#include "gui/tool_window.h"
#include "gui/worker_task.h"
#include "research/keyword_miner_export_window.h"
#include "research/keyword_sources.h"

namespace tessaly {
namespace {

// One source box: its object name, its caption and the source it ticks. The position in
// kSourceBoxes is also the index into sources_.
struct SourceBox {
  const char* name;
  const char* caption;
  MinerSource source;
};
// Index i goes to grid row i / 2 and column i % 2, so 百度 and 淘宝 share row 0 and 360搜索 (index 5)
// sits at row 2, column 1.
constexpr SourceBox kSourceBoxes[] = {
    {"选择框百度", "百度", MinerSource::WordLibrary}, {"选择框淘宝", "淘宝", MinerSource::Taobao},
    {"选择框搜狗", "搜狗", MinerSource::Sogou},       {"选择框bing", "bing必应", MinerSource::Bing},
    {"选择框知道", "百度知道", MinerSource::Zhidao},  {"选择框360", "360搜索", MinerSource::So360},
};

// One help link button: its object name, its caption and the topic whose URL miner_help_url gives
// when it is clicked.
struct HelpLink {
  const char* name;
  const char* caption;
  MinerHelp topic;
};
constexpr HelpLink kHelpLinks[] = {
    {"超级链接框1", "什么是关键词优化指数？", MinerHelp::OptimizationIndex},
    {"超级链接框2", "什么是关键词竞争度？", MinerHelp::Competition},
    {"超级链接框3", "搜索量和百度指数有何区别？", MinerHelp::SearchVolume},
};

// Also sets the list's fixed width, with the scroll bar and frame added.
constexpr int kListColumnWidth = 500;
// Rows put into the list in one turn of the event loop (a few milliseconds of work).
constexpr size_t kRowsPerTurn = 10000;

// Rows [first, first + n) of `texts` as list cells, converted in one pass: the GBK texts hold no
// zero byte, so joined by zeros they convert as one text and split again.
std::vector<QString> rows_from_gbk(const TextList& texts, size_t first, size_t n) {
  // Every text is followed by a zero, the last one too, so n texts split into n + 1 parts with an
  // empty last one: "a", "b" become "a\0b\0", which splits into "a", "b", "".
  std::string joined;
  for (size_t i = first; i < first + n; ++i) {
    joined += texts[i];
    joined += '\0';
  }
  QStringList parts = from_gbk(joined).split(QChar(u'\0'));
  std::vector<QString> cells;
  // If the split count is not n + 1, each text is converted on its own instead. Either way there
  // is one cell per text.
  if (parts.size() == static_cast<qsizetype>(n) + 1) {
    cells.assign(std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end() - 1));
  } else {
    for (size_t i = first; i < first + n; ++i) cells.push_back(from_gbk(texts[i]));
  }
  return cells;
}

// For example, counter(12, "]获取中") gives "关键词[12]获取中".
QString counter(int rows, const char* tail) {
  return QStringLiteral("关键词[%1%2").arg(rows).arg(QString::fromUtf8(tail));
}

}  // namespace

KeywordMinerPage::KeywordMinerPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("KeywordMinerPage"));
  list_ = make_report_list(this, "超级列表框挖掘机", {{QStringLiteral("关键词"), kListColumnWidth}});
  list_->header()->setStretchLastSection(false);  // the one column keeps its width
  list_->set_checkable(false);
  // The column width plus the scroll bar and both frame borders, so the single column fits the
  // list.
  list_->setFixedWidth(kListColumnWidth + list_->verticalScrollBar()->sizeHint().width() +
                       2 * list_->frameWidth());

  seed_ = make_line_box(this, "编辑框挖掘机关键词", QStringLiteral("减肥"));
  search_ = make_button(this, "按钮挖掘机搜索", QStringLiteral("搜索"));
  pause_ = make_button(this, "按钮挖掘机暂停", QStringLiteral("暂停"));
  stop_ = make_button(this, "按钮挖掘机停止", QStringLiteral("停止"));
  export_ = make_button(this, "按钮挖掘机导出", QStringLiteral("导出"));
  for (QPushButton* b : {search_, pause_, stop_, export_}) b->setMinimumHeight(28);

  auto* source_group = make_group(this, "分组框30", QStringLiteral("关键词来源"));
  auto* source_grid = new QGridLayout(source_group);
  for (size_t i = 0; i < std::size(kSourceBoxes); ++i) {
    const SourceBox& box = kSourceBoxes[i];
    sources_[i] = make_check(source_group, box.name, QString::fromUtf8(box.caption), true);
    source_grid->addWidget(sources_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  must_contain_ = make_check(this, "包含", QStringLiteral("必需包含关键词"), false);
  progress_ = make_progress(this, "进度条关键词挖掘");
  show_progress(progress_, {0, kMinerSourceCount});
  progress_->setFormat(QStringLiteral("%v/%m"));  // sources ended

  auto* side = new QVBoxLayout;
  side->addWidget(seed_);
  auto* run_row = new QGridLayout;
  run_row->addWidget(search_, 0, 0);
  run_row->addWidget(pause_, 0, 1);
  run_row->addWidget(stop_, 1, 0);
  run_row->addWidget(export_, 1, 1);
  side->addLayout(run_row);
  side->addWidget(source_group);
  side->addWidget(must_contain_);
  side->addWidget(progress_);
  side->addStretch(1);
  for (const HelpLink& link : kHelpLinks) {
    auto* button = make_link(this, link.name, QString::fromUtf8(link.caption));
    // The topic is captured by value, so each button opens its own help page.
    connect(button, &QPushButton::clicked, this,
            [topic = link.topic] { shell_open(QStringLiteral("open"), from_gbk(miner_help_url(topic))); });
    side->addWidget(button, 0, Qt::AlignLeft);
  }

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(side, 1);

  // The sources read these controls while they run, from their own threads.
  live_->set_seed_box(to_gbk(seed_->text()));
  // The current value is stored first, so the sources see it even when the box is never edited.
  connect(seed_, &QLineEdit::textChanged, this,
          [this](const QString& text) { live_->set_seed_box(to_gbk(text)); });
  live_->set_must_contain(must_contain_->isChecked());
  connect(must_contain_, &QCheckBox::toggled, this, [this](bool on) { live_->set_must_contain(on); });
  for (size_t i = 0; i < std::size(kSourceBoxes); ++i) {
    MinerSource source = kSourceBoxes[i].source;
    live_->set_ticked(source, sources_[i]->isChecked());
    connect(sources_[i], &QCheckBox::toggled, this,
            [this, source](bool on) { live_->set_ticked(source, on); });
  }

  // The pause button switches between 暂停 and 继续, and search stays disabled while the task runs.
  task_ = new WorkerTask(this);
  task_->set_pause_button(pause_, QStringLiteral("暂停"), QStringLiteral("继续"));
  task_->disable_while_active({search_});
  // The outcome is only stored here; show_admitted announces it after the remaining rows are in
  // the list.
  connect(task_, &WorkerTask::finished, this, [this](const JobOutcome& outcome) {
    ended_ = outcome;
    show_admitted();  // the rest of the rows, then the end
  });
  connect(search_, &QPushButton::clicked, this, [this] { start_keyword_search(); });
  connect(pause_, &QPushButton::clicked, this, [this] { task_->toggle_pause(); });
  connect(stop_, &QPushButton::clicked, this, [this] { stop_keyword_search(); });
  connect(export_, &QPushButton::clicked, this, [this] { open_miner_export(); });
  connect(list_, &ReportList::row_double_clicked, this, [this] { open_keyword_search(); });
}

void KeywordMinerPage::set_header(const QString& text) { list_->report_model()->set_column_title(0, text); }

void KeywordMinerPage::start_keyword_search() {
  // A click while a run is active is ignored.
  if (task_->active()) return;
  // An empty seed would "find" nothing and report the search done; the last results stay.
  if (!require_text(seed_, QStringLiteral("请先填写要挖掘的关键词。"))) return;
  // The previous run's backlog and any unannounced outcome are dropped before the list is cleared,
  // so nothing of the old run reaches the new list.
  backlog_.clear();
  backlog_shown_ = 0;
  ended_.reset();
  list_->lv_clear();
  set_header(counter(0, "条]"));
  MinerRunOptions options;
  options.seed = to_gbk(seed_->text());
  set_header(counter(0, "]获取中"));
  show_progress(progress_, {0, kMinerSourceCount});
  // Only ticked sources start. The ticks also go on into live_, which the running sources read.
  for (size_t i = 0; i < std::size(kSourceBoxes); ++i)
    if (sources_[i]->isChecked()) options.sources.push_back(kSourceBoxes[i].source);

  // Admitted keywords are shown in batches: the first admission after a batch was taken asks the
  // window (through the run's bridge) to take the next one.
  struct Link {
    // The admission callback exists before the job knows its bridge. It is atomic because sources
    // call it from their threads, and while it is null an admission posts nothing.
    std::atomic<Bridge*> bridge{nullptr};
  };
  auto link = std::make_shared<Link>();
  // The posted call checks self, so a page destroyed before the post runs is not touched.
  QPointer<KeywordMinerPage> self(this);
  admission_ = std::make_shared<KeywordAdmission>(*live_, [link, self] {
    if (Bridge* bridge = link->bridge.load())
      bridge->post([self] {
        if (self) self->show_admitted();
      });
  });
  run_end_ = std::make_shared<RunEnd>();
  // The shared pointers are captured by value, so this job keeps its own admission and run_end
  // even after a new run replaces the page's.
  task_->start([options = std::move(options), live = live_, admission = admission_, run_end = run_end_, link,
                list = list_, progress = progress_](Bridge& bridge) {
    link->bridge.store(&bridge);  // before any source starts
    bridge.job().set_pacing(configured_pacing());
    MinerEvents events;
    // Called from the job's thread, so the header change is posted to the GUI thread.
    events.word_library_empty = [&bridge, list] {
      bridge.post([list] { list->report_model()->set_column_title(0, QStringLiteral("关键词[0]结束")); });
    };
    events.sources_ended = bar_progress(bridge, progress);
    MinerRunResult result = run_keyword_miner(bridge.job(), options, *live, *admission, events);
    // The result goes into the run_end atomics before the job returns. announce_end reads them
    // once the task reports its end.
    run_end->last.store(result.last);
    run_end->failed_requests.store(result.unanswered().failed);
    run_end->rate_limited_requests.store(result.unanswered().rate_limited);
    run_end->any_source.store(result.any_source);
  });
}

void KeywordMinerPage::stop_keyword_search() { task_->stop(); }

void KeywordMinerPage::show_admitted() {
  // Before the first run there is no admission, but any backlog is still drained.
  if (admission_) {
    TextList more = admission_->take_pending();
    // An empty backlog takes the new batch whole; otherwise the batch is appended behind the rows
    // not yet shown.
    if (backlog_.empty())
      backlog_ = std::move(more);
    else
      backlog_.insert(backlog_.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
  }
  if (backlog_shown_ < backlog_.size()) {
    // For example, 25,000 waiting keywords go in as 10,000, 10,000 and 5,000 over three turns.
    size_t n = std::min(backlog_.size() - backlog_shown_, kRowsPerTurn);
    list_->report_model()->insert_rows(-1, rows_from_gbk(backlog_, backlog_shown_, n));
    backlog_shown_ += n;
    set_header(counter(list_->lv_row_count(), "]获取中"));
    if (backlog_shown_ < backlog_.size()) {
      // The rest on the next turn, after input and painting.
      if (!turn_scheduled_) {
        turn_scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
          turn_scheduled_ = false;
          show_admitted();
        });
      }
      return;
    }
    // Once every row is shown the backlog is emptied, so it does not keep the whole run's
    // keywords.
    backlog_.clear();
    backlog_shown_ = 0;
  }
  // ended_ is cleared before announcing, so one outcome is announced once.
  if (ended_) announce_end(*std::exchange(ended_, std::nullopt));
}

void KeywordMinerPage::announce_end(const JobOutcome& outcome) {
  // A stopped run resets the bar and shows no message.
  if (outcome.end == JobEnd::Stopped) {
    // The bar falls back as the sources are stopped; the counter keeps its running text.
    show_progress(progress_, {0, kMinerSourceCount});
    return;
  }
  // An outcome other than Done, or a run in which no source ran, ends here without a message.
  if (outcome.end != JobEnd::Done || !run_end_->any_source.load()) return;
  // The final header, for example "关键词[340]" for 340 rows.
  set_header(counter(list_->lv_row_count(), "]"));
  OutcomeCounts unanswered;
  unanswered.failed = run_end_->failed_requests.load();
  unanswered.rate_limited = run_end_->rate_limited_requests.load();
  // The completion text of the last source, followed by the counts of failed and rate-limited
  // requests.
  message_box(
      from_gbk(completion_text(run_end_->last.load()) + failures_tail(unanswered, CountUnit::Requests)),
      kIconInformation, QStringLiteral("提示"));
}

void KeywordMinerPage::open_keyword_search() {
  int row = list_->selected_row();
  // Without a selected row nothing opens.
  if (row < 0) return;
  shell_open(QStringLiteral("open"), from_gbk(keyword_search_url(list_->lv_get_cell(row, 0))));
}

void KeywordMinerPage::open_miner_export() {
  auto* window = open_tool_window<MinerExportWindow>(this->window());
  // The list is handed over only when a window came back.
  if (window) window->set_list(list_);
}

}  // namespace tessaly
