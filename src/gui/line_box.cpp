/*
 * An editable, scrolling list box over GBK text held as a LineText, where each line of the content
 * is a row. Rows are laid out on demand as QTextLayouts and cached, up to kKeptRows at a time. The
 * cache is emptied all at once when full, or when the wrap mode, font or (when wrapping) width
 * changes; a content change empties it too, or only from the first changed row on. Positions such
 * as caret_ and anchor_ are byte offsets into the GBK bytes, and each row's byte_at table maps
 * them to character indices of its layout. The vertical scroll bar counts rows, while the
 * horizontal one counts pixels. Painting, hit testing and caret placement all walk down from
 * top_row(), adding each laid-out row's height.
 */
#include "gui/line_box.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/text/gbk_unicode.h"
#include "gui/gbk_qt.h"

namespace tessaly {
namespace {

// Space around the text inside the frame, as a plain text box leaves it.
constexpr int kMargin = 4;
// Width a row without wrapping is laid out in: wider than any screen.
constexpr qreal kUnbounded = 1e7;
// Laid-out rows kept for repainting; more are dropped all at once.
constexpr size_t kKeptRows = 1024;

// The characters of a row for display, one QChar per GBK character (control characters shown
// as their pictures, tabs kept), and the byte offset of each character.
QString row_chars(std::string_view bytes, std::vector<unsigned>& byte_at) {
  // byte_at gets the start offset of each GBK character plus the row's length as an end mark. For
  // "a中" (1 + 2 bytes) it is {0, 1, 3}, which maps to two characters.
  byte_at.clear();
  for (size_t i = 0; i < bytes.size(); i += static_cast<size_t>(detail::gbk_unit_size(bytes, i)))
    byte_at.push_back(static_cast<unsigned>(i));
  byte_at.push_back(static_cast<unsigned>(bytes.size()));
  QString chars = from_gbk(bytes);
  // The whole-row decode is kept only when it gives exactly one QChar per GBK character, so that
  // layout indices line up with byte_at.
  if (chars.size() + 1 != static_cast<qsizetype>(byte_at.size())) {
    // A byte pair the code page does not know: decode character by character.
    chars.clear();
    for (size_t c = 0; c + 1 < byte_at.size(); ++c) {
      QString one = from_gbk(bytes.substr(byte_at[c], byte_at[c + 1] - byte_at[c]));
      // A character that decodes to anything but one QChar becomes U+FFFD, keeping that one-to-one
      // alignment.
      chars += one.size() == 1 ? one[0] : QChar(QChar::ReplacementCharacter);
    }
  }
  for (QChar& c : chars)
    if (c.unicode() < 0x20 && c != u'\t') c = QChar(static_cast<char16_t>(0x2400 + c.unicode()));
  return chars;
}

}  // namespace

// The vertical single step is 1 because that scroll bar counts rows. update_metrics runs before
// update_scrollbars because the ranges depend on row_height_.
LineBox::LineBox(QWidget* parent) : QAbstractScrollArea(parent) {
  install_line_box_accessibility();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  setInputMethodHints(Qt::ImhMultiLine);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  update_metrics();
  update_scrollbars();
}

LineBox::~LineBox() = default;

// --- content ---------------------------------------------------------------------------------

void LineBox::set_text(std::string gbk_text) { set_content(LineText(std::move(gbk_text))); }

// Replacing the content resets the caret, the selection and the undo history. Zeroing widest_ and
// measured_longest_ makes the horizontal range be measured again for the new text.
void LineBox::set_content(LineText content) {
  content_ = std::move(content);
  caret_ = anchor_ = 0;
  undo_.clear();
  redo_.clear();
  last_typing_ = Typing::None;
  goal_x_ = -1;
  widest_ = 0;
  measured_longest_ = 0;
  content_changed();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

void LineBox::append(std::string_view gbk_text) {
  if (gbk_text.empty()) return;
  // The caret follows appended text only when it sat at the very end with nothing selected.
  const bool caret_at_end = caret_ == content_.size() && anchor_ == caret_;
  // This is taken before appending because new text continues the old last row. Layouts from that
  // row on are therefore stale.
  const size_t last_row = content_.rows() - 1;
  content_.append(gbk_text);
  if (caret_at_end) caret_ = anchor_ = content_.size();
  last_typing_ = Typing::None;
  content_changed(true, last_row);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// When keep_layouts_before is set and the cache is not full, only rows from first_changed_row on
// are dropped. Otherwise the whole cache goes.
void LineBox::content_changed(bool keep_layouts_before, size_t first_changed_row) {
  if (keep_layouts_before && rows_.size() < kKeptRows) {
    for (auto it = rows_.begin(); it != rows_.end();)
      it = it->first >= first_changed_row ? rows_.erase(it) : std::next(it);
  } else {
    forget_layouts();
  }
  update_scrollbars();
  viewport()->update();
  announce_text();
  announce_caret();
  Q_EMIT textChanged();
}

// The stored CR LF line breaks come out as LF.
QString LineBox::toPlainText() const { return from_gbk_lines(content_.bytes()); }

void LineBox::setPlainText(const QString& text) { set_content(to_gbk_line_text(text)); }

void LineBox::insertPlainText(const QString& text) { replace_selection(to_gbk_line_text(text)); }

void LineBox::setReadOnly(bool on) {
  if (read_only_ == on) return;
  read_only_ = on;
  // A read-only box takes no input-method text and shows an arrow cursor.
  setAttribute(Qt::WA_InputMethodEnabled, !on);
  viewport()->setCursor(on ? Qt::ArrowCursor : Qt::IBeamCursor);
  restart_blink();
  viewport()->update();
}

void LineBox::set_wrap(bool on) {
  if (wrap_ == on) return;
  wrap_ = on;
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // Layouts depend on the wrap mode, so all of them are redone. Wrapping also hides the horizontal
  // bar.
  forget_layouts();
  update_scrollbars();
  viewport()->update();
}

QString LineBox::selectedText() const {
  const size_t from = std::min(caret_, anchor_);
  // The selection runs from the smaller to the larger of caret and anchor, whichever way it was
  // made, and is returned with LF breaks.
  return from_gbk_lines(content_.view(from, std::max(caret_, anchor_) - from));
}

// --- layout ----------------------------------------------------------------------------------

void LineBox::forget_layouts() const { rows_.clear(); }

// On a cache miss with the cache full, every cached row is dropped first. A Row reference from an
// earlier call is then no longer usable.
LineBox::Row& LineBox::row_layout(size_t row) const {
  auto found = rows_.find(row);
  if (found != rows_.end()) return found->second;
  if (rows_.size() >= kKeptRows) rows_.clear();
  Row& r = rows_[row];
  r.layout = std::make_unique<QTextLayout>(row_chars(content_.row_text(row), r.byte_at), font());
  QTextOption option;
  option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  r.layout->setTextOption(option);
  r.layout->setCacheEnabled(true);
  const size_t start = content_.row_start(row);
  // Uncommitted input-method text is shown inside the caret's row, at the caret, underlined.
  // Callers add preedit_.size() to indices after it.
  if (!preedit_.isEmpty() && content_.row_of(caret_) == row) {
    r.layout->setPreeditArea(char_index(r, start, caret_), preedit_);
    QTextLayout::FormatRange underline;
    underline.start = char_index(r, start, caret_);
    underline.length = static_cast<int>(preedit_.size());
    underline.format.setFontUnderline(true);
    r.layout->setFormats({underline});
  }
  r.layout->beginLayout();
  int lines = 0;
  for (QTextLine line = r.layout->createLine(); line.isValid(); line = r.layout->createLine()) {
    // Visual lines of a wrapped row are stacked row_height_ apart, so a row's height is its line
    // count times row_height_. An empty row still counts as one line.
    line.setLineWidth(wrap_ ? wrap_width() : kUnbounded);
    line.setPosition(QPointF(0, lines * row_height_));
    ++lines;
  }
  r.layout->endLayout();
  r.height = std::max(lines, 1) * row_height_;
  // widest_ only grows, from the unwrapped row's single line. It drops back to zero only on new
  // content or new metrics.
  if (!wrap_) widest_ = std::max(widest_, r.layout->lineAt(0).naturalTextWidth());
  return r;
}

int LineBox::char_index(const Row& row, size_t row_start, size_t pos) const {
  const auto offset = static_cast<unsigned>(pos - row_start);
  // lower_bound finds the character starting at that byte offset. With byte_at {0, 1, 3}, offset 1
  // gives index 1 and offset 3 gives index 2.
  auto it = std::lower_bound(row.byte_at.begin(), row.byte_at.end(), offset);
  return static_cast<int>(it - row.byte_at.begin());
}

void LineBox::update_metrics() {
  // The height of a row with Chinese and Latin letters in this font (a fallback font for the
  // Chinese characters may be taller than the box's own).
  QTextLayout sample(QStringLiteral("中Ag"), font());
  sample.beginLayout();
  QTextLine line = sample.createLine();
  line.setLineWidth(kUnbounded);
  sample.endLayout();
  // The height is at least 1 px, so visible_rows and the row lookups never divide by zero.
  row_height_ =
      std::max(1, static_cast<int>(std::ceil(std::max(line.height(), QFontMetricsF(font()).height()))));
  widest_ = 0;
  measured_longest_ = 0;
  forget_layouts();
}

// The width is at least 1 so that a collapsed view still lays text out.
int LineBox::wrap_width() const { return std::max(1, viewport()->width() - 2 * kMargin); }

// Unwrapped text shifts left by the horizontal scroll value; wrapped text never scrolls sideways.
int LineBox::text_left() const { return kMargin - (wrap_ ? 0 : horizontalScrollBar()->value()); }

// For example, a 200 px viewport with 18 px rows shows (200 - 4) / 18 = 10 rows. At least one row
// is always counted.
int LineBox::visible_rows() const { return std::max(1, (viewport()->height() - kMargin) / row_height_); }

size_t LineBox::top_row() const {
  // The scroll value is clamped to the last row. This relies on content_ always having at least
  // one row.
  return std::min(static_cast<size_t>(std::max(0, verticalScrollBar()->value())), content_.rows() - 1);
}

int LineBox::last_top_row() const {
  const size_t rows = content_.rows();
  // With 100 rows and 10 visible, the top row can be at most 90. The result is capped to fit the
  // scroll bar's int range.
  if (!wrap_)
    return static_cast<int>(std::min<size_t>(rows - std::min<size_t>(rows, visible_rows()), 0x7fffffff));
  // Wrapped rows differ in height: the last rows that fit, measured from the end.
  int room = viewport()->height() - kMargin;
  size_t top = rows;
  // The rows are walked up from the end, subtracting their heights until the next row would not
  // fit.
  while (top > 0) {
    room -= row_layout(top - 1).height;
    if (room < 0) break;
    --top;
  }
  return static_cast<int>(std::min<size_t>(std::min(top, rows - 1), 0x7fffffff));
}

void LineBox::update_scrollbars() {
  // The guard stops re-entry when a range change shows or hides a bar and the resulting resize
  // calls this again.
  if (updating_scrollbars_) return;  // showing or hiding a bar resizes the view
  updating_scrollbars_ = true;
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, last_top_row());
  v->setPageStep(visible_rows());
  QScrollBar* h = horizontalScrollBar();
  if (wrap_) {
    h->setRange(0, 0);
  } else {
    // The longest row by bytes is laid out again only when it grew past the one last measured.
    // Measuring it updates widest_.
    if (content_.longest_row_bytes() > measured_longest_) {
      measured_longest_ = content_.longest_row_bytes();
      row_layout(content_.longest_row());  // measures it into widest_
    }
    const int width = viewport()->width();
    // For example, widest_ 500 px in a 300 px viewport gives a range of 0 to 500 + 8 - 300 = 208.
    h->setRange(0, std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * kMargin - width));
    h->setPageStep(width);
    h->setSingleStep(std::max(1, row_height_));
  }
  updating_scrollbars_ = false;
}

void LineBox::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // Wrapped layouts depend on the viewport width; unwrapped ones do not.
  if (wrap_) forget_layouts();
  update_scrollbars();
}

void LineBox::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    update_metrics();
    update_scrollbars();
  }
  if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange ||
      e->type() == QEvent::EnabledChange)
    viewport()->update();
}

// Painting reads the scroll values itself, so a repaint is all that scrolling needs.
void LineBox::scrollContentsBy(int, int) { viewport()->update(); }

// --- positions -------------------------------------------------------------------------------

size_t LineBox::position_at(QPoint p) const {
  // A viewport point becomes a byte offset. Points below the last row land on the last row.
  const size_t rows = content_.rows();
  size_t row = top_row();
  int y = kMargin;
  if (p.y() < y) {
    // A point above the text area picks the row just above the top row, or the top row itself when
    // it is row 0.
    row = row > 0 ? row - 1 : 0;  // above the view: the row just above it
  } else {
    while (row + 1 < rows && y + row_layout(row).height <= p.y()) {
      y += row_layout(row).height;
      ++row;
    }
  }
  const Row& r = row_layout(row);
  // The visual line within a wrapped row is clamped to the row's lines.
  const int line_number = std::clamp((p.y() - y) / row_height_, 0, std::max(0, r.layout->lineCount() - 1));
  QTextLine line = r.layout->lineAt(line_number);
  const int index = line.xToCursor(p.x() - text_left());
  // A cursor index past the row's end maps to the end mark in byte_at, which is the row's end
  // offset.
  const int clamped = std::clamp(index, 0, static_cast<int>(r.byte_at.size()) - 1);
  return content_.row_start(row) + r.byte_at[static_cast<size_t>(clamped)];
}

QRect LineBox::caret_rect() const { return rect_at(caret_, static_cast<int>(preedit_.size())); }

// Rows above the view are not laid out: one row height each is assumed there. Below the view,
// actual heights are summed until y passes the limit, and the rest are estimated the same way.
QRect LineBox::rect_at(size_t pos, int preedit_chars) const {
  const size_t row = content_.row_of(pos);
  const size_t top = top_row();
  // Rows far outside the view are not laid out: one row height each is near enough there.
  const long long limit = viewport()->height() + row_height_;
  long long y = kMargin;
  if (row < top) {
    y -= static_cast<long long>(top - row) * row_height_;
  } else {
    for (size_t r = top; r < row; ++r) {
      if (y > limit) {
        y += static_cast<long long>(row - r) * row_height_;
        break;
      }
      y += row_layout(r).height;
    }
  }
  const Row& r = row_layout(row);
  // Adding preedit_chars puts the point after the uncommitted input-method text.
  const int index = char_index(r, content_.row_start(row), pos) + preedit_chars;
  QTextLine line = r.layout->lineForTextPosition(index);
  // An index past the last line falls back to the row's last visual line.
  if (!line.isValid()) line = r.layout->lineAt(r.layout->lineCount() - 1);
  const auto x = static_cast<int>(line.cursorToX(index));
  // The clamp keeps estimates for far-off rows within int range.
  const auto top_y =
      static_cast<int>(std::clamp<long long>(y + static_cast<long long>(line.y()), -1000000, 1000000));
  return QRect(text_left() + x, top_y, 1, row_height_);
}

void LineBox::ensure_caret_visible() {
  const size_t row = content_.row_of(caret_);
  QScrollBar* v = verticalScrollBar();
  const size_t top = top_row();
  // A row above the view becomes the top row. Below an unwrapped view, the caret's row becomes the
  // bottom row.
  if (row < top) {
    v->setValue(static_cast<int>(row));
  } else if (!wrap_) {
    const size_t shown = static_cast<size_t>(visible_rows());
    if (row >= top + shown) v->setValue(static_cast<int>(row - shown + 1));
  } else {
    // Scroll down a row at a time until the caret's line is inside the view.
    while (top_row() < row && caret_rect().bottom() > viewport()->height()) v->setValue(v->value() + 1);
  }
  if (!wrap_) {
    const QRect caret = caret_rect();
    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width();
    // Off-screen carets scroll a quarter of the width beyond the edge. For example, with a 400 px
    // width and a caret right edge of 410, the value grows by 14 + 100.
    if (caret.left() < kMargin)
      h->setValue(h->value() - (kMargin - caret.left()) - width / 4);
    else if (caret.right() > width - kMargin)
      h->setValue(h->value() + caret.right() - (width - kMargin) + width / 4);
  }
}

// --- painting --------------------------------------------------------------------------------

void LineBox::paintEvent(QPaintEvent* e) {
  // Rows are painted from top_row() down until past the damaged area. Rows ending above the area's
  // top are skipped, but they are still laid out for their heights.
  QPainter painter(viewport());
  const QPalette::ColorGroup group =
      !isEnabled() ? QPalette::Disabled : (hasFocus() ? QPalette::Active : QPalette::Inactive);
  const QPalette& pal = palette();
  painter.setPen(pal.color(group, QPalette::Text));
  QTextCharFormat selected;
  selected.setBackground(pal.brush(group, QPalette::Highlight));
  selected.setForeground(pal.brush(group, QPalette::HighlightedText));
  const size_t from = std::min(caret_, anchor_);
  const size_t to = std::max(caret_, anchor_);
  // The caret shows only while blinking on, with focus, in an editable box.
  const bool show_caret = caret_on_ && hasFocus() && !read_only_;
  // Kept to notice whether laying out rows during this paint measured a wider row.
  const qreal widest_before = widest_;

  const int left = text_left();
  int y = kMargin;
  const int bottom = e->rect().bottom();
  for (size_t row = top_row(); row < content_.rows() && y <= bottom; ++row) {
    const Row& r = row_layout(row);
    if (y + r.height >= e->rect().top()) {
      const size_t start = content_.row_start(row);
      const size_t end = content_.row_end(row);
      QList<QTextLayout::FormatRange> selections;
      if (from < to && from <= end && to > start) {
        QTextLayout::FormatRange range;
        range.start = char_index(r, start, std::max(from, start));
        range.length = char_index(r, start, std::min(to, end)) - range.start;
        range.format = selected;
        selections << range;
      }
      r.layout->draw(&painter, QPointF(left, y), selections);
      // A selection that runs past this row's end covers its line break. That break is shown as a
      // highlighted space after the last character, except on the final row.
      if (from < to && from <= end && to > end && row + 1 < content_.rows()) {
        // The selected line break: a space's width after the row's last character.
        QTextLine last = r.layout->lineAt(r.layout->lineCount() - 1);
        const qreal x = left + last.naturalTextWidth();
        painter.fillRect(
            QRectF(x, y + last.y(), QFontMetricsF(font()).horizontalAdvance(QChar(u' ')), row_height_),
            pal.brush(group, QPalette::Highlight));
      }
      if (show_caret && content_.row_of(caret_) == row)
        r.layout->drawCursor(&painter, QPointF(left, y),
                             char_index(r, start, caret_) + static_cast<int>(preedit_.size()), 1);
    }
    y += r.height;
  }
  // The scroll bar update is deferred to after painting, because changing ranges can resize the
  // view in the middle of a paint.
  if (widest_ > widest_before) QTimer::singleShot(0, this, [this] { update_scrollbars(); });
}

}  // namespace tessaly
