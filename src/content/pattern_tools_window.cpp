/*
 * Builds three tool windows and connects their buttons to the pattern_tools functions:
 * RegexMatchWindow runs match_groups, KeywordSeparatorWindow runs separate_keywords on a chosen
 * file and writes b.txt beside the program, and BatchRenameWindow runs rename_files. Each click
 * handler reads the boxes on the GUI thread and copies the values and widget pointers into a
 * lambda for a WorkerTask. Inside that lambda, widgets are reached only through the Bridge
 * (set_text, message_box, post) or a bar_progress adapter built from it. Reruns are handled
 * differently: the regex window calls restart, the keyword window disables its button while a run
 * is active, and the rename window toggles between start and stop.
 */
#include "content/pattern_tools_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "content/pattern_tools.h"
#include "core/text/charset.h"
#include "core/text/files.h"
#include "core/text/text.h"
#include "gui/controls.h"
#include "gui/export_file.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/line_list.h"
#include "gui/progress_view.h"
#include "gui/worker_task.h"

namespace tessaly {
namespace {

// The pattern has two lazy groups; the position box chooses which group, 1 or 2, is written for
// each line.
const char* const kDefaultPattern = "---(.*?)状态:OK---标题：(.*?)_";

// The keyword separator's "b.txt": a failed write is told without an icon; a written one shows
// its count in the message box instead.
const ExportMessages kKeywordFile{.failed = QStringLiteral("无法写入文件：%1"),
                                  .not_opened = {},
                                  .failed_flags = {},
                                  .failed_caption = {},
                                  .written = {}};

}  // namespace

// ---------------------------------------------------------------------------------------------
RegexMatchWindow::RegexMatchWindow(QWidget* parent) : ToolWindow(kWindow, parent) {
  pattern_ = make_line_box(nullptr, "编辑框1", QString::fromUtf8(kDefaultPattern));
  // The source box starts filled with samples/regex_source.txt.
  source_ = make_list_box(nullptr, "编辑框2", data_text("samples/regex_source.txt"));
  group_ = make_line_box(nullptr, "编辑框4", QStringLiteral("1"));
  result_ = make_list_box(nullptr, "编辑框3");
  auto* start = make_button(nullptr, "按钮1", QStringLiteral("开始匹配"));
  auto* clear_source = make_button(nullptr, "按钮2", QStringLiteral("清空"));
  auto* clear_result = make_button(nullptr, "按钮3", QStringLiteral("清空"));
  auto* note = make_label(
      nullptr, "标签5",
      QStringLiteral("说明：(.*?)-是你所匹配出来的内容,如果你匹配第二个-(.*?)-请在匹配位置输入 2"));
  note->setWordWrap(true);

  auto* top = new QHBoxLayout;
  top->addWidget(make_label(nullptr, "标签1", QStringLiteral("正则表达式：")));
  top->addWidget(pattern_, 1);
  // Builds one column: a header row with the caption and its clear button, and the box stretched
  // below it.
  auto column = [](const char* label_name, const QString& caption, LineBox* box, QPushButton* clear) {
    auto* col = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(make_label(nullptr, label_name, caption));
    head->addStretch(1);
    head->addWidget(clear);
    col->addLayout(head);
    col->addWidget(box, 1);
    return col;
  };
  auto* columns = new QHBoxLayout;
  // Stretch factors of 3 to 2 give the source column three fifths of the width.
  columns->addLayout(column("标签2", QStringLiteral("需要匹配的源文件"), source_, clear_source), 3);
  columns->addLayout(column("标签3", QStringLiteral("匹配好的内容"), result_, clear_result), 2);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(make_label(nullptr, "标签4", QStringLiteral("匹配位置")));
  group_->setMaximumWidth(60);
  bottom->addWidget(group_);
  start->setMinimumHeight(30);
  start->setMinimumWidth(100);
  bottom->addWidget(start);
  bottom->addWidget(note, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(columns, 1);
  layout->addLayout(bottom);

  bind_clear_button(clear_source, source_);
  bind_clear_button(clear_result, result_);

  task_ = new WorkerTask(this);
  connect(start, &QPushButton::clicked, this, [this] {
    // The result box is emptied: an earlier run must not add to it any more.
    std::string pattern = box_text(pattern_);
    std::string source = box_text(source_);
    const int group = to_int(box_text(group_));
    set_box_text(result_, {});
    // Only copied strings and plain widget pointers go into the task lambda, which never captures
    // this.
    LineBox* result = result_;
    task_->restart([pattern = std::move(pattern), source = std::move(source), group, result](Bridge& bridge) {
      GroupMatchResult matched = match_groups(bridge.job(), pattern, source, group);
      // On a bad pattern the result box stays empty, as cleared above, and only the compile error
      // is shown.
      if (!matched.valid) {
        bridge.message_box(QStringLiteral("正则表达式有错误，没有匹配任何内容：\n") +
                           QString::fromUtf8(matched.error));
        return;
      }
      // The text is handed over through the bridge rather than set directly, because this code
      // runs inside the task.
      bridge.set_text(result, std::move(matched.text));
    });
  });
}

// ---------------------------------------------------------------------------------------------
KeywordSeparatorWindow::KeywordSeparatorWindow(QWidget* parent) : ToolWindow(kWindow, parent) {
  path_ = make_line_box(nullptr, "编辑框1");
  auto* open = make_button(nullptr, "按钮1", QStringLiteral("打开"));
  // The separator box starts with the default list converted from GBK; box_text reads it back as
  // the separators argument.
  separators_ = make_line_box(nullptr, "编辑框2", from_gbk(default_keyword_separators()));
  auto* hint =
      make_label(nullptr, "标签4", QStringLiteral("提示：输入你的关键词中需要替换的字符，然后用 “|” 分开"));
  hint->setWordWrap(true);
  output_path_ = make_line_box(nullptr, "编辑框3");
  start_ = make_button(nullptr, "按钮2", QStringLiteral("开始替换"));
  message_ = make_line_box(nullptr, "编辑框4");
  message_->setReadOnly(true);
  progress_ = make_progress(nullptr, "进度条1");

  auto* grid = new QGridLayout;
  grid->addWidget(make_label(nullptr, "标签1", QStringLiteral("路径")), 0, 0);
  grid->addWidget(path_, 0, 1);
  grid->addWidget(open, 0, 2);
  grid->addWidget(make_label(nullptr, "标签2", QStringLiteral("要替换的")), 1, 0);
  grid->addWidget(separators_, 1, 1, 1, 2);
  grid->addWidget(hint, 2, 1, 1, 2);
  grid->addWidget(make_label(nullptr, "标签3", QStringLiteral("输出文本的目录")), 3, 0);
  grid->addWidget(output_path_, 3, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  start_->setMinimumHeight(30);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(start_);
  layout->addWidget(message_);
  layout->addWidget(progress_);
  layout->addStretch(1);

  connect(open, &QPushButton::clicked, this, [this] {
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.filter = QStringLiteral("*.txt (*.txt)");
    // The open dialog starts in the program folder.
    request.file_name = from_path(program_folder());
    // A cancelled dialog clears the path box instead of keeping the old path.
    path_->setText(file_dialog(request) ? request.file_name : QString());
  });

  task_ = new WorkerTask(this);
  task_->disable_while_active({start_});  // one run at a time: both would write b.txt
  connect(start_, &QPushButton::clicked, this, [this] {
    const std::string path = to_path(path_->text());
    // Both checks happen before the task starts, so an empty or missing path never reaches the
    // worker.
    if (path.empty()) {
      message_box(QStringLiteral("请先选择关键词文件"));
      return;
    }
    if (!file_exists(path)) {
      message_box(QStringLiteral("找不到关键词文件：") + path_->text());
      return;
    }
    std::string separators = box_text(separators_);
    QLineEdit* message = message_;
    QLineEdit* output_path = output_path_;
    QProgressBar* bar = progress_;
    task_->start([path, separators = std::move(separators), message, output_path, bar](Bridge& bridge) {
      KeywordResult kept =
          separate_keywords(bridge.job(), read_line_file(path), separators, bar_progress(bridge, bar));
      // The output always goes to b.txt in the program folder; the output path box only shows it
      // after a successful write.
      const std::string target = program_folder() + "/b.txt";
      // On a failed write, kKeywordFile's failure message is shown, and neither the count nor the
      // output path box changes.
      if (write_export(bridge, target, kept.text, kKeywordFile)) {
        bridge.set_text(message,
                        gbk("已经为你替换完毕，生成关键词的数量为 ") + to_text(kept.kept) + gbk(" 个"));
        // The path box is set through post rather than directly, because this lambda runs inside
        // the task.
        bridge.post([output_path, target] { output_path->setText(from_path(target)); });
      }
    });
  });
}

// ---------------------------------------------------------------------------------------------
BatchRenameWindow::BatchRenameWindow(QWidget* parent) : ToolWindow(kWindow, parent) {
  folder_ = make_line_box(nullptr, "编辑框路径");
  auto* open = make_button(nullptr, "按钮打开", QStringLiteral("打开"));
  length_ = make_line_box(nullptr, "编辑框文件名位数", QStringLiteral("8"));
  extension_ = make_line_box(nullptr, "编辑框类型", QStringLiteral(".jpg"));
  start_ = make_button(nullptr, "按钮开始更改", QStringLiteral("开始更改"));
  progress_ = make_progress(nullptr, "进度条1");

  auto* grid = new QGridLayout;
  grid->addWidget(make_label(nullptr, "标签1", QStringLiteral("文件夹路径")), 0, 0);
  grid->addWidget(folder_, 0, 1, 1, 2);
  grid->addWidget(open, 0, 3);
  grid->addWidget(make_label(nullptr, "标签2", QStringLiteral("文件名位数")), 1, 0);
  grid->addWidget(length_, 1, 1);
  grid->addWidget(make_label(nullptr, "标签3", QStringLiteral("文件名类型")), 2, 0);
  grid->addWidget(extension_, 2, 1);
  grid->addWidget(make_label(nullptr, "标签4", QStringLiteral("改名进度")), 3, 0);
  grid->addWidget(progress_, 3, 1, 1, 3);
  grid->setColumnStretch(2, 1);
  start_->setMinimumHeight(30);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(start_);
  layout->addStretch(1);

  connect(open, &QPushButton::clicked, this,
          [this] { folder_->setText(folder_dialog(QStringLiteral("请选择你需要打开的目录")).trimmed()); });
  task_ = new WorkerTask(this);
  // The start button doubles as the stop button; its text switches to the stop wording while a run
  // is active.
  task_->set_start_button(start_, QStringLiteral("开始更改"), QStringLiteral("停止更改"));
  task_->keep_stop_wording_until_clicked(true);  // a finished run leaves the stop wording
  connect(start_, &QPushButton::clicked, this, [this] { toggle(); });
}

void BatchRenameWindow::toggle() {
  // The first click after a finished run also takes this branch, because the stop wording is kept
  // until that click.
  if (task_->shows_stop_wording()) {
    task_->stop();
    message_box(QStringLiteral("已经停止了改"));
    return;
  }
  RenameOptions options;
  options.folder = to_path(folder_->text());
  options.name_length = to_int(box_text(length_));
  options.extension = to_path(extension_->text());
  // Options are checked on the GUI thread, so a bad folder, extension or length is reported before
  // any task starts.
  const std::string problem = rename_options_problem(options);
  if (!problem.empty()) {
    message_box(QString::fromUtf8(problem));
    return;
  }
  QProgressBar* bar = progress_;
  // The options are moved into the task; the only widget the task keeps is the bar pointer, used
  // through bar_progress.
  task_->start([options = std::move(options), bar](Bridge& bridge) {
    ProgressReport progress = bar_progress(bridge, bar);
    progress({});  // the bar empties before the files are listed
    RenameResult result = rename_files(bridge.job(), options, progress);
    // Zero failures also covers a folder with no files: a total of 0 still gives the success
    // message.
    if (result.failed == 0) {
      bridge.message_box(QStringLiteral("恭喜你，全部改名成功"));
    } else {
      // For example, 10 files with 2 failures report 8 renamed and 2 left under their old names.
      bridge.message_box(QStringLiteral("改名完成：%1 个文件已改名，%2 个文件未能改名（保持原名）")
                             .arg(result.renamed)
                             .arg(result.failed));
    }
  });
}

}  // namespace tessaly
