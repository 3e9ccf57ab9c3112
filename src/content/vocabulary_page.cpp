/*
 * Builds the vocabulary page: four word lists, each with a check box, an output list, a random or
 * all mode choice with a count, a progress bar and one start button. Pressing the button while it
 * shows the start wording checks the count and copies every list and switch into a shared options
 * object. It then hands a worker function to WorkerTask. That function runs generate_vocabulary
 * and streams each line and progress step back through PageSink into the output box and the bar.
 * Pressing the same button while it shows the stop wording goes to the same toggle, which then
 * skips the count check.
 */
#include "content/vocabulary_page.h"

#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "content/vocabulary.h"
#include "gui/controls.h"
#include "gui/input_checks.h"
#include "gui/line_list.h"
#include "gui/progress_view.h"
#include "gui/worker_task.h"

namespace tessaly {
namespace {

// Streams the run's output into the page's controls through the job's bridge.
class PageSink : public VocabularySink {
 public:
  // bar_progress binds the bar to the bridge, so progress steps reach the bar through the job's
  // bridge. The sink holds the box and bar only as pointers and owns neither.
  PageSink(Bridge& bridge, LineBox* output, QProgressBar* progress)
      : bridge_(bridge), output_(output), progress_(bar_progress(bridge, progress)) {}

  // Lines go through the bridge's append rather than straight into the widget.
  void line(std::string_view gbk_line) override { bridge_.append(output_, gbk_line); }
  void progress(const Progress& bar) override { progress_(bar); }

 private:
  Bridge& bridge_;
  LineBox* output_;
  ProgressReport progress_;
};

}  // namespace

// Strips every trailing CR and LF, so a file ending "A\nB\r\n" yields "A\nB" and the box shows no
// empty last item.
QString default_place_names() {
  QString text = data_text("place_names.txt");
  // The file ends with a line break; the box's last item has none.
  while (text.endsWith(QChar(u'\n')) || text.endsWith(QChar(u'\r'))) text.chop(1);
  return text;
}

VocabularyPage::VocabularyPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VocabularyPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = make_group(this, "分组框10", {});
  outer->addWidget(frame);

  provinces_ = make_list_box(nullptr, "编辑框34省", data_text("samples/provinces.txt"));
  cities_ = make_list_box(nullptr, "编辑框2393城市", default_place_names());
  middles_ = make_list_box(nullptr, "编辑框中间词汇", data_text("samples/vocabulary_middles.txt"));
  endings_ = make_list_box(nullptr, "编辑框结尾词汇", data_text("samples/vocabulary_endings.txt"));
  output_ = make_list_box(nullptr, "编辑框生成词汇");

  use_provinces_ = make_check(nullptr, "选择框34个省", QStringLiteral("选中34个省"), true);
  use_cities_ = make_check(nullptr, "选择框2393个城市", QStringLiteral("选中2393个城市"), false);
  use_middles_ = make_check(nullptr, "选择框中间词汇", QStringLiteral("选中中间词汇"), true);
  use_endings_ = make_check(nullptr, "选择框结尾词汇", QStringLiteral("选中结尾词汇"), true);

  auto* copy = make_button(nullptr, "按钮词汇复制", QStringLiteral("复制"));
  auto* clear = make_button(nullptr, "按钮词汇清空", QStringLiteral("清空"));
  auto* output_buttons = new QWidget;
  auto* ob = new QHBoxLayout(output_buttons);
  ob->setContentsMargins(0, 0, 0, 0);
  ob->addStretch();
  ob->addWidget(copy);
  ob->addWidget(clear);

  auto* lists = new QHBoxLayout;
  lists->setSpacing(6);
  // Stretch factors 2, 3, 2, 2 and 4 give the output column 4 of 13 shares of the width and the
  // larger place list 3.
  lists->addWidget(framed(frame, QStringLiteral("全国34个省"), provinces_, use_provinces_), 2);
  lists->addWidget(framed(frame, QStringLiteral("全国2393（省+县）"), cities_, use_cities_), 3);
  lists->addWidget(framed(frame, QStringLiteral("中间词汇"), middles_, use_middles_), 2);
  lists->addWidget(framed(frame, QStringLiteral("结尾词汇"), endings_, use_endings_), 2);
  lists->addWidget(framed(frame, QStringLiteral("生成词汇"), output_, output_buttons), 4);

  random_mode_ = make_radio(frame, "单选框随机生成模式", QStringLiteral("随机生成模式"), false);
  all_mode_ = make_radio(frame, "单选框全部生成模式", QStringLiteral("全部生成模式"), true);
  // The group makes the two radios exclusive; all-mode starts checked, so a fresh page generates
  // everything unless random mode is picked.
  auto* modes = new QButtonGroup(this);
  modes->addButton(random_mode_);
  modes->addButton(all_mode_);
  // The count is only checked before starting in random mode; its default is 1000.
  count_ = make_line_box(frame, "编辑框生成个数", QStringLiteral("1000"));
  count_->setFixedWidth(70);
  auto* unit = make_label(frame, "标签个", QStringLiteral("个"));
  progress_ = make_progress(frame, "进度条1");
  progress_->setValue(0);
  start_ = make_button(frame, "按钮开始生成", QStringLiteral("开始生成"));
  start_->setMinimumWidth(96);

  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  controls->addWidget(random_mode_);
  controls->addWidget(count_);
  controls->addWidget(unit);
  controls->addSpacing(12);
  controls->addWidget(all_mode_);
  controls->addSpacing(12);
  controls->addWidget(progress_, 1);
  controls->addWidget(start_);

  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->setContentsMargins(6, 6, 6, 6);
  frame_layout->addLayout(lists, 1);
  frame_layout->addLayout(controls);

  // The task swaps the start button's text between the start and stop wordings and drives the
  // start/stop state that toggle_vocabulary_generation reads.
  task_ = new WorkerTask(this);
  task_->set_start_button(start_, QStringLiteral("开始生成"), QStringLiteral("停止生成"));
  task_->keep_stop_wording_until_clicked(true);  // a finished run keeps "停止生成" until clicked
  connect(start_, &QPushButton::clicked, this, [this] { toggle_vocabulary_generation(); });
  bind_copy_button(copy, output_, QStringLiteral("复制成功"));
  bind_clear_button(clear, output_);
}

// The count check runs only when starting, that is when the button does not show the stop wording,
// and only in random mode. A count that is not an integer of at least 1 shows the message and
// nothing starts. Stopping never checks.
void VocabularyPage::toggle_vocabulary_generation() {
  if (!task_->shows_stop_wording() && random_mode_->isChecked() &&
      !require_number(count_, 1, QStringLiteral("生成个数要填一个不小于1的整数，请改好后再开始。")))
    return;
  // The lists and switches are read as the run starts; the worker gets its own copy.
  auto options = std::make_shared<VocabularyOptions>();
  // The lambda is handed to toggle rather than run here. A value below zero is stored as 0; Qt's
  // reset leaves a bar at minimum minus one, e.g. -1.
  auto read = [this, options] {
    options->provinces = split_lines(box_text(provinces_));
    options->cities = split_lines(box_text(cities_));
    options->middles = split_lines(box_text(middles_));
    options->endings = split_lines(box_text(endings_));
    options->use_provinces = use_provinces_->isChecked();
    options->use_cities = use_cities_->isChecked();
    options->use_middles = use_middles_->isChecked();
    options->use_endings = use_endings_->isChecked();
    options->random_mode = random_mode_->isChecked();
    options->random_count = to_int(box_text(count_));
    options->progress_position = progress_->value() < 0 ? 0 : progress_->value();
  };
  LineBox* output = output_;
  QProgressBar* progress = progress_;
  // The worker captures the shared options and the raw widget pointers, not the page. The message
  // box is raised through the bridge after generate_vocabulary returns.
  task_->toggle(read, [options, output, progress](Bridge& bridge) {
    PageSink sink(bridge, output, progress);
    generate_vocabulary(bridge.job(), *options, sink);
    bridge.message_box(QStringLiteral("生成完毕"));
  });
}

}  // namespace tessaly
