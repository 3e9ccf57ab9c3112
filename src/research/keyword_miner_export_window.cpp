/*
 * Provides the miner list's save window and the progress window of the table export.
 * MinerExportWindow offers a text or Excel type and a path. A text save gathers column 0 of list_,
 * builds the text with miner_text_export while the window's own bar follows the rows, and writes
 * it with kTextExport. An Excel save goes to write_table_file, which builds the tab table and
 * passes its progress to show_export_progress. That function opens an ExportProgressWindow on the
 * first report below 100 percent, widens its fill label as rows go by, and at 100 percent shows a
 * done note that closes the window after a short delay.
 */
#include "research/keyword_miner_export_window.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/controls.h"
#include "gui/export_file.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/progress_view.h"
#include "gui/report_list.h"
#include "research/keyword_miner.h"

namespace tessaly {
namespace {

const QString kErrorCaption = QStringLiteral("错误...");

// Both exports tell a failed write so; the table export tells a file it cannot make at all
// apart. Neither says anything of a file written (the text export says so itself).
const ExportMessages kTextExport{.failed = QStringLiteral("不能将数据写入  %1"),
                                 .not_opened = {},
                                 .failed_flags = kIconError,
                                 .failed_caption = kErrorCaption,
                                 .written = {}};
// Only the table export has a text for a file that cannot be opened.
const ExportMessages kTableExport{
    .failed = QStringLiteral("不能将数据写入  %1"),
    .not_opened = QStringLiteral("不能打开 %1\r\n可能此文件已被其它程序打开..."),
    .failed_flags = kIconError,
    .failed_caption = kErrorCaption,
    .written = {}};

}  // namespace

MinerExportWindow::MinerExportWindow(QWidget* parent) : ToolWindow(kWindow, parent) {
  auto* type_label = make_label(this, "标签2", QStringLiteral("保存类型"));
  text_type_ = make_radio(this, "单选框1", QStringLiteral("Txt文本"), true);
  table_type_ = make_radio(this, "单选框2", QStringLiteral("Excel"), false);
  auto* path_label = make_label(this, "标签1", QStringLiteral("保存路径"));
  path_ = make_line_box(this, "编辑框1");
  auto* browse = make_button(this, "按钮1", QStringLiteral("浏览"));
  save_ = make_button(this, "按钮2", QStringLiteral("保存"));
  progress_ = make_progress(this, "进度条1");
  // The bar stays hidden until a text save starts.
  progress_->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(type_label, 0, 0);
  auto* types = new QHBoxLayout;
  types->addWidget(text_type_);
  types->addWidget(table_type_);
  types->addStretch(1);
  grid->addLayout(types, 0, 1, 1, 2);
  grid->addWidget(path_label, 1, 0);
  grid->addWidget(path_, 1, 1);
  grid->addWidget(browse, 1, 2);
  grid->setColumnStretch(1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(progress_, 1);
  bottom->addStretch(0);
  bottom->addWidget(save_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(bottom);

  connect(browse, &QPushButton::clicked, this, [this] { browse_export_path(); });
  connect(save_, &QPushButton::clicked, this, [this] { save_miner_export(); });
}

void MinerExportWindow::browse_export_path() {
  // The type is read when the dialog opens; switching the type afterwards does not change a path
  // already chosen.
  const bool text = text_type_->isChecked();
  FileDialogRequest request;
  request.kind = FileDialogKind::Save;
  request.filter = text ? QStringLiteral("txt文件(*.txt)") : QStringLiteral("Excel文件(*.xls)");
  request.file_name = path_->text();
  // A cancelled dialog leaves the path box as it was.
  if (!file_dialog(request)) return;
  QString path = request.file_name;
  // The dialog's default extension: a name typed without one gets the type's.
  if (QFileInfo(path).suffix().isEmpty()) path += text ? QStringLiteral(".txt") : QStringLiteral(".xls");
  // Example: "keys" typed with Excel chosen becomes "keys.xls".
  path_->setText(path);
}

void MinerExportWindow::save_miner_export() {
  if (text_type_->isChecked())
    save_text();
  else
    write_table_file(list_, to_path(path_->text()), true);
}

void MinerExportWindow::save_text() {
  TextList keywords;
  // With no list, zero rows are gathered and an empty text is still written.
  const int n = list_ ? list_->lv_row_count() : 0;
  for (int r = 0; r < n; ++r) keywords.push_back(list_->lv_get_cell(r, 0));
  // The title is kept so it can be restored if the write fails.
  const QString title = windowTitle();
  progress_->show();
  show_progress(progress_, {0, n}, BarScale::ItemNumber);
  setWindowTitle(QStringLiteral("整理数据中"));
  const Text text = miner_text_export(
      keywords, [bar = progress_](const Progress& row) { show_progress(bar, row, BarScale::ItemNumber); });
  if (!write_export(to_path(path_->text()), text, kTextExport)) {
    // On a failed write the window stays open with its old title, so the user can change the path
    // and save again.
    setWindowTitle(title);
    return;
  }
  // The window is hidden before the message box, so only the box shows, and it is closed
  // afterwards.
  hide();
  message_box(QStringLiteral("保存成功!"), kIconInformation, QStringLiteral("提示"));
  close();
}

ExportProgressWindow::ExportProgressWindow(QWidget* parent) : ToolWindow(kWindow, parent) {
  note_ = make_label(this, "标签2", QStringLiteral("请稍候，正在导出数据..."));
  frame_ = new QFrame(this);
  frame_->setObjectName(QStringLiteral("外形框2"));
  frame_->setFrameShape(QFrame::Box);
  frame_->setFixedHeight(20);
  fill_ = make_label(frame_, "标签1", {});
  fill_->setAlignment(Qt::AlignCenter);
  fill_->setStyleSheet(QStringLiteral("QLabel { background: #3b82c4; color: white; }"));
  // The fill starts empty, 1 pixel inside the frame's border.
  fill_->setGeometry(1, 1, 0, 18);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note_);
  layout->addWidget(frame_);
}

void ExportProgressWindow::show_rows(const Progress& rows) {
  // The width is integer math. Example: a 203-pixel frame at 50 percent gives (203 - 3) * 50 / 100
  // = 100 pixels. max keeps it at 0 when the frame is narrower than 3 pixels.
  fill_->setGeometry(1, 1, std::max(0, (frame_->width() - 3) * rows.percent() / 100), 18);
  fill_->setText(percent_text(rows));
  // repaint paints the label at once instead of scheduling an update.
  fill_->repaint();
}

void ExportProgressWindow::show_done() {
  note_->setText(QStringLiteral("已完成"));
  // "已完成" stays in view for a moment; the window thread goes on meanwhile.
  QTimer::singleShot(150, this, [this] { close(); });
}

void show_export_progress(const Progress& rows) {
  // A 100-percent report with no window open does nothing, so the done note shows only when an
  // earlier report opened the window.
  auto* window = open_window<ExportProgressWindow>();
  if (rows.percent() >= 100) {
    if (window) window->show_done();
    return;
  }
  if (!window) window = open_tool_window<ExportProgressWindow>();
  if (window) window->show_rows(rows);
}

bool write_table_file(const ReportList* list, const std::string& path, bool show_progress) {
  // The rows are read only once the file could be made: a file that cannot be written shows no
  // progress.
  return build_and_write_export(
      path,
      [list, show_progress] {
        TextList titles;
        std::vector<TextList> rows;
        // With no list there are no columns and no rows, and the loops below do nothing.
        const int columns = list ? list->report_model()->columnCount() : 0;
        const int n = list ? list->lv_row_count() : 0;
        for (int c = 0; c < columns; ++c) titles.push_back(list->lv_get_column_title(c));
        for (int r = 0; r < n; ++r) {
          TextList& row = rows.emplace_back();
          for (int c = 0; c < columns; ++c) row.push_back(list->lv_get_cell(r, c));
        }
        return miner_table_export(titles, rows,
                                  show_progress ? ProgressReport(show_export_progress) : nullptr);
      },
      kTableExport);
}

}  // namespace tessaly
