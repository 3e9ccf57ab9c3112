/*
 * Implements a table model over plain vectors and the tree view that shows it as a flat report
 * list. ReportModel keeps column titles and rows, each a vector of cell strings plus checked and
 * highlighted flags. Every mutator bounds-checks its arguments and wraps its change in Qt's
 * begin/end or dataChanged notifications so attached views stay in step. ReportList converts GBK
 * std::strings at its lv_ methods and forwards them to the model. It also listens to the model's
 * insert and change signals to widen columns at most once per event-loop turn while the changes
 * touch the first kFittedRows rows.
 */
#include "gui/report_list.h"

#include <QColor>
#include <QEvent>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>

#include "gui/gbk_qt.h"

namespace tessaly {

int ReportModel::rowCount(const QModelIndex& parent) const {
  // Flat table: only the invisible root has children, so any valid parent reports none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[index.row()];
  // The tooltip repeats the cell text so a clipped cell can be read in full.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    size_t c = static_cast<size_t>(index.column());
    // Rows may hold fewer cells than there are columns; a missing cell reads as an empty string.
    return c < row.cells.size() ? row.cells[c] : QString();
  }
  if (role == Qt::CheckStateRole && index.column() == 0 && checkable_)
    return row.checked ? Qt::Checked : Qt::Unchecked;
  // Unhighlighted rows fall through to an empty variant, so the view's alternating row colours
  // show.
  if (row.highlighted && role == Qt::BackgroundRole) return QColor(255, 214, 204);
  if (row.highlighted && role == Qt::ForegroundRole) return QColor(140, 0, 0);
  return {};
}

bool ReportModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only column 0's check state can be written; a partially checked value counts as unchecked.
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0) return false;
  set_checked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < static_cast<int>(titles_.size()))
    return titles_[section];
  return {};
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // No ItemIsEditable flag is set, so the view cannot edit text; only the check box toggles.
  if (index.column() == 0 && checkable_) f |= Qt::ItemIsUserCheckable;
  return f;
}

void ReportModel::add_column(const QString& title) {
  int c = static_cast<int>(titles_.size());
  // The new column goes at the current count; rows keep their cells, and short rows simply read
  // empty there.
  beginInsertColumns({}, c, c);
  titles_.push_back(title);
  endInsertColumns();
}

void ReportModel::set_column_title(int column, const QString& title) {
  if (column < 0 || column >= static_cast<int>(titles_.size())) return;
  titles_[column] = title;
  Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QString ReportModel::column_title(int column) const {
  return (column >= 0 && column < static_cast<int>(titles_.size())) ? titles_[column] : QString();
}

int ReportModel::insert_rows(int position, const std::vector<QString>& first_cells) {
  // Each row starts with one cell; the rest stay empty until set_cell fills them.
  std::vector<std::vector<QString>> rows(first_cells.size());
  for (size_t k = 0; k < first_cells.size(); ++k) rows[k].push_back(first_cells[k]);
  return insert_rows(position, std::move(rows));
}

int ReportModel::insert_rows(int position, std::vector<std::vector<QString>> rows) {
  int count = static_cast<int>(rows_.size());
  // An out-of-range position appends: with 5 rows, -1 or 9 becomes 5.
  if (position < 0 || position > count) position = count;
  // Empty input returns the position without notifying views.
  if (rows.empty()) return position;
  // The view is told before rows_ changes and again after. Three rows at position 5 announce rows
  // 5..7.
  beginInsertRows({}, position, position + static_cast<int>(rows.size()) - 1);
  // The rows are built first, then moved in with one insert, so the vector shifts once.
  std::vector<Row> fresh(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) fresh[k].cells = std::move(rows[k]);
  rows_.insert(rows_.begin() + position, std::make_move_iterator(fresh.begin()),
               std::make_move_iterator(fresh.end()));
  endInsertRows();
  return position;
}

void ReportModel::set_cell(int row, int column, const QString& text) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) return;
  auto& cells = rows_[row].cells;
  // The row grows on demand: column 4 on a 2-cell row adds empty cells 2 and 3.
  if (static_cast<size_t>(column) >= cells.size()) cells.resize(column + 1);
  cells[column] = text;
  QModelIndex i = index(row, column);
  Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

QString ReportModel::cell(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || column < 0) return {};
  const auto& cells = rows_[row].cells;
  return static_cast<size_t>(column) < cells.size() ? cells[column] : QString();
}

void ReportModel::delete_row(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

// A reset drops all rows for views at once; titles and checkability stay.
void ReportModel::clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

bool ReportModel::is_checked(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[row].checked;
}

void ReportModel::set_checked(int row, bool checked) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[row].checked = checked;
  QModelIndex i = index(row, 0);
  Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

void ReportModel::set_all_checked(const std::vector<bool>& checked) {
  // Only the first n rows change; any extra flags or extra rows are left alone. One signal covers
  // column 0 of rows 0..n-1.
  size_t n = std::min(checked.size(), rows_.size());
  for (size_t r = 0; r < n; ++r) rows_[r].checked = checked[r];
  if (n) Q_EMIT dataChanged(index(0, 0), index(static_cast<int>(n) - 1, 0), {Qt::CheckStateRole});
}

void ReportModel::set_highlighted(int row, bool on) {
  // An unchanged flag emits nothing, so repeated calls cost no repaint.
  if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].highlighted == on) return;
  rows_[row].highlighted = on;
  // The whole row is announced because the background and text colour apply to every cell.
  Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::BackgroundRole, Qt::ForegroundRole});
}

bool ReportModel::is_highlighted(int row) const {
  return row >= 0 && row < static_cast<int>(rows_.size()) && rows_[row].highlighted;
}

void ReportModel::set_checkable(bool on) {
  // A reset is needed because the flags and data of every column-0 cell change.
  beginResetModel();
  checkable_ = on;
  endResetModel();
}

int ReportModel::find_row(const QString& text, int start) const {
  // Searches column 0 for an exact match from start onward; a negative start counts as 0, and rows
  // without cells never match.
  for (int r = std::max(start, 0); r < static_cast<int>(rows_.size()); ++r)
    if (!rows_[r].cells.empty() && rows_[r].cells[0] == text) return r;
  return -1;
}

// The model is parented to the view and is deleted with it.
ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(new ReportModel(this)) {
  setModel(model_);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  // Widening measures the fitted rows only; Qt's own default would measure a thousand rows, a
  // stall of tens of milliseconds each time a long list is filled.
  header()->setResizeContentsPrecision(kFittedRows);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setAlternatingRowColors(true);
  header()->setStretchLastSection(true);
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& index) { Q_EMIT row_double_clicked(index.row()); });
  // The first rows a list gets widen its columns to what they hold.
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int) { content_changed(first); });
  // Only the top-left row is used, so a change that starts within the fitted rows triggers a fit
  // even if it ends beyond them.
  connect(model_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& top_left) { content_changed(top_left.row()); });
  // Any mouse press on the header viewport counts, including a click that resizes nothing.
  header()->viewport()->installEventFilter(this);
}

bool ReportList::eventFilter(QObject* watched, QEvent* event) {
  // A user who drags a column's edge has chosen the widths: they are kept from then on.
  if (watched == header()->viewport() && event->type() == QEvent::MouseButtonPress) user_sized_ = true;
  // The press still goes on to the header.
  return QTreeView::eventFilter(watched, event);
}

void ReportList::content_changed(int first_row) {
  // Nothing happens when the user has sized columns, when a fit is already queued, or when the
  // change starts at or after kFittedRows (for example, row 150).
  if (user_sized_ || fit_pending_ || first_row >= kFittedRows) return;
  // Coalesced: a run writes its cells one by one, the columns are measured once they are shown.
  fit_pending_ = true;
  // The zero-delay timer runs after the current events, so a burst of set_cell calls leads to one
  // measurement. user_sized_ is checked again because a press may arrive in between.
  QTimer::singleShot(0, this, [this] {
    fit_pending_ = false;
    if (!user_sized_) widen_columns_to_content();
  });
}

void ReportList::widen_columns_to_content() {
  QHeaderView* h = header();
  // The last column shown stretches to the list's edge anyway (columns may be shown reordered).
  const int last = h->logicalIndex(h->count() - 1);
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (c == last) continue;
    // Taking the larger of the content and header hints keeps the title readable too.
    const int wanted = std::max(sizeHintForColumn(c), h->sectionSizeHint(c));
    // Columns only grow: at 80 px, a wanted 120 becomes 120, but a wanted 60 stays 80.
    if (wanted > h->sectionSize(c)) h->resizeSection(c, wanted);
  }
}

void ReportList::set_columns(const std::vector<std::pair<QString, int>>& columns) {
  for (const auto& [title, width] : columns) {
    model_->add_column(title);
    // Each width goes on the column just appended, after any existing ones.
    setColumnWidth(model_->columnCount() - 1, width);
  }
}

int ReportList::lv_insert_row(int position, const std::string& text) {
  return model_->insert_rows(position, {from_gbk(text)});
}

int ReportList::lv_append_rows(const std::vector<std::string>& first_cells) {
  std::vector<QString> cells;
  cells.reserve(first_cells.size());
  for (const auto& t : first_cells) cells.push_back(from_gbk(t));
  // Returns the old row count, which is the index of the first new row, even when nothing is
  // added.
  return model_->insert_rows(-1, cells);
}

void ReportList::lv_append_numbered(const std::vector<std::string>& items) {
  std::vector<std::vector<QString>> rows;
  rows.reserve(items.size());
  // Numbering restarts at 1 on each call: three items appended after 10 rows are numbered 1, 2 and
  // 3.
  for (size_t i = 0; i < items.size(); ++i) rows.push_back({QString::number(i + 1), from_gbk(items[i])});
  model_->insert_rows(-1, std::move(rows));
}

void ReportList::lv_set_cell(int row, int column, const std::string& text) {
  model_->set_cell(row, column, from_gbk(text));
}

// A row or column out of range reads as an empty string.
std::string ReportList::lv_get_cell(int row, int column) const { return to_gbk(model_->cell(row, column)); }

int ReportList::lv_row_count() const { return model_->rowCount(); }

void ReportList::lv_delete_row(int row) { model_->delete_row(row); }

void ReportList::lv_clear() { model_->clear(); }

bool ReportList::lv_is_checked(int row) const { return model_->is_checked(row); }

void ReportList::lv_set_checked(int row, bool checked) { model_->set_checked(row, checked); }

void ReportList::lv_ensure_visible(int row) { scrollTo(model_->index(row, 0)); }

int ReportList::lv_find_row(const std::string& text, int start) const {
  return model_->find_row(from_gbk(text), start);
}

void ReportList::lv_set_column_title(int column, const std::string& text) {
  model_->set_column_title(column, from_gbk(text));
}

std::string ReportList::lv_get_column_title(int column) const { return to_gbk(model_->column_title(column)); }

int ReportList::selected_row() const {
  // With no selection model there is no selection; in single selection the first row is the only
  // one.
  QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  return rows.isEmpty() ? -1 : rows.first().row();
}

}  // namespace tessaly
