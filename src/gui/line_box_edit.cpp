// Editing in the list box: keys, mouse, clipboard, undo, input methods and the context menu.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>

#include "core/text/gbk_unicode.h"
#include "gui/gbk_qt.h"
#include "gui/line_box.h"

namespace tessaly {
namespace {

// Undo steps kept; older ones are dropped.
constexpr size_t kUndoSteps = 1000;
// Interval of the scrolling while a selection is dragged beyond the view.
constexpr int kAutoscrollMs = 50;

// What a character is for word steps and double-click selection.
enum class Kind { Space, Word, Wide, Mark };

// Classifies the character that starts at pos for word steps and double-clicks; pos must be a
// character start inside text, since text[pos] is read unchecked. CR and LF count as space, so a
// word step stops at a line break as at a blank.
Kind kind_at(std::string_view text, size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b == ' ' || b == '\t' || b == '\r' || b == '\n') return Kind::Space;
  // The trail byte at pos + 1 is read only once gbk_unit_size says the unit is two bytes. Any
  // two-byte character other than the full-width space is Wide, so a run of Chinese characters is
  // a word of its own apart from Latin letters.
  if (detail::gbk_unit_size(text, pos) == 2) {
    const auto trail = static_cast<unsigned char>(text[pos + 1]);
    return b == 0xA1 && trail == 0xA1 ? Kind::Space : Kind::Wide;  // the full-width space
  }
  // A single byte is Word when it is an ASCII letter, digit or underscore, or any other byte of
  // 0x80 or above; all other punctuation is Mark.
  if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b >= 0x80)
    return Kind::Word;
  return Kind::Mark;
}

// One entry of the key table in move_key: a standard key sequence, the Move it stands for (kept as
// an int and cast back there), and whether it extends the selection.
struct MoveKey {
  QKeySequence::StandardKey key;
  int move;  // a LineBox::Move
  bool select;
};

}  // namespace

// --- edits -----------------------------------------------------------------------------------

void LineBox::replace(size_t pos, size_t length, std::string gbk_text, Typing typing) {
  // Forwards the bytes to the std::string form of edit.
  edit(pos, length, std::move(gbk_text), typing);
}

// The one path every change of content takes except set_text: it clamps the range, records the
// undo step, replaces, puts the caret (and the anchor with it) after the inserted bytes, drops the
// preedit and the redo history, merges typing runs and lays out again from the changed row. A
// read-only box ignores it without a signal.
template <class Inserted>
void LineBox::edit(size_t pos, size_t length, Inserted text, Typing typing) {
  if (read_only_) return;
  // Out-of-range input is clipped: with a text of 12 bytes, pos 10 and length 5 become pos 10 and
  // length 2; a pos of 20 becomes 12 with length 0.
  pos = std::min(pos, content_.size());
  length = std::min(length, content_.size() - pos);
  // Nothing removed and nothing inserted: no undo step, no relayout, no textChanged.
  if (length == 0 && text.empty()) return;
  // The removed bytes are copied before replace overwrites them; inserted_size is filled in after,
  // and inserted stays empty while the step is on the undo stack.
  Edit step{pos, std::string(content_.view(pos, length)), 0, {}, caret_, anchor_};
  // Taken before the replace: rows above this one are untouched, so content_changed can keep their
  // layouts.
  const size_t first_row = content_.row_of(pos);
  // The inserted size comes from what replace reports, which serves both the byte string and the
  // LineText form.
  const size_t inserted = content_.replace(pos, length, std::move(text));
  step.inserted_size = inserted;
  caret_ = anchor_ = pos + inserted;
  preedit_.clear();
  // Redo steps were recorded against the text before this edit, so any new edit discards them.
  redo_.clear();
  // Typing, and deleting key by key, make one undo step per run.
  bool joined = false;
  // Joining needs the same kind of typing as the previous edit; caret moves, selectAll, undo and
  // redo set last_typing_ to None, so after any of them a new step begins.
  if (typing != Typing::None && typing == last_typing_ && !undo_.empty()) {
    Edit& last = undo_.back();
    // Insert joins when nothing was removed and the text goes right after the last insertion:
    // typing "a" at 5 and then "b" at 6 gives one step at 5 with inserted_size 2. Typing over a
    // selection removes bytes and so starts a new step.
    if (typing == Typing::Insert && length == 0 && last.pos + last.inserted_size == pos) {
      last.inserted_size += inserted;
      joined = true;
    } else if (typing == Typing::Backspace && last.inserted_size == 0 && pos + length == last.pos) {
      last.removed.insert(0, step.removed);
      last.pos = pos;
      joined = true;
    } else if (typing == Typing::Delete && last.inserted_size == 0 && last.pos == pos) {
      last.removed += step.removed;
      joined = true;
    }
  }
  if (!joined) {
    undo_.push_back(std::move(step));
    // The oldest step goes once there are more than kUndoSteps; erasing the front shifts the whole
    // vector.
    if (undo_.size() > kUndoSteps) undo_.erase(undo_.begin());
  }
  last_typing_ = typing;
  // Up and Down after an edit take their x from the new caret.
  goal_x_ = -1;
  // Passing true with first_row keeps the cached layouts of the rows above the edit.
  content_changed(true, first_row);
  ensure_caret_visible();
  restart_blink();
}

// The selection's lower end and length; with no selection the length is 0 and this inserts at the
// caret.
void LineBox::replace_selection(std::string gbk_text, Typing typing) {
  const size_t from = std::min(caret_, anchor_);
  replace(from, std::max(caret_, anchor_) - from, std::move(gbk_text), typing);
}

// Used by paste; always Typing::None, so a paste never merges with typing around it.
void LineBox::replace_selection(LineText text) {
  const size_t from = std::min(caret_, anchor_);
  edit(from, std::max(caret_, anchor_) - from, std::move(text), Typing::None);
}

// Replacing with nothing; with no selection edit returns at once since nothing is removed or
// inserted.
void LineBox::delete_selection() { replace_selection(std::string()); }

// Reverses the newest step: the inserted bytes, which lived only in the text, are copied out into
// the step, the removed bytes go back, the caret and anchor return to where they were, and the
// step moves to the redo stack.
void LineBox::undo() {
  if (!can_undo()) return;
  Edit step = std::move(undo_.back());
  undo_.pop_back();
  // Both stacks are dropped because every older step depends on this one being applied.
  if (step.pos + step.inserted_size > content_.size()) {  // cannot happen; never undo wrongly
    undo_.clear();
    redo_.clear();
    return;
  }
  const size_t first_row = content_.row_of(step.pos);
  // Must come before the replace, which overwrites these bytes.
  step.inserted.assign(content_.view(step.pos, step.inserted_size));
  content_.replace(step.pos, step.inserted_size, step.removed);
  caret_ = std::min(step.caret_before, content_.size());
  anchor_ = std::min(step.anchor_before, content_.size());
  redo_.push_back(std::move(step));
  last_typing_ = Typing::None;
  content_changed(true, first_row);
  ensure_caret_visible();
}

// Applies the step again: at step.pos it takes out the bytes undo put back (removed.size() of
// them) and inserts the kept bytes, with the caret and anchor after them.
void LineBox::redo() {
  if (!can_redo()) return;
  Edit step = std::move(redo_.back());
  redo_.pop_back();
  // A step outside the text empties the redo stack; the undo stack stays.
  if (step.pos + step.removed.size() > content_.size()) {
    redo_.clear();
    return;
  }
  const size_t first_row = content_.row_of(step.pos);
  content_.replace(step.pos, step.removed.size(), step.inserted);
  caret_ = anchor_ = step.pos + step.inserted_size;
  // Frees the copy, since the bytes are in the text again; for a large paste this is its whole
  // size.
  step.inserted = std::string();  // back in the text
  undo_.push_back(std::move(step));
  last_typing_ = Typing::None;
  content_changed(true, first_row);
  ensure_caret_visible();
}

// With no selection the clipboard is left as it is.
void LineBox::copy() const {
  if (has_selection()) QGuiApplication::clipboard()->setText(selectedText());
}

// Copies first, because delete_selection empties the selection.
void LineBox::cut() {
  if (!has_selection() || read_only_) return;
  copy();
  delete_selection();
}

// The clipboard text is converted to an indexed LineText once and inserted whole as a single undo
// step; an empty clipboard does nothing.
void LineBox::paste() {
  if (read_only_) return;
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty()) replace_selection(to_gbk_line_text(text));
}

// --- caret -----------------------------------------------------------------------------------

void LineBox::set_caret(size_t pos, bool keep_anchor) {
  // Clamps pos, moves it off the middle of a CR LF pair, then snaps it to a character start using
  // the row layout's byte_at table.
  pos = std::min(pos, content_.size());
  const std::string& t = content_.bytes();
  // A position between CR and LF goes back onto the CR, so the pair acts as one character: in
  // "ab\r\n" position 3 becomes 2.
  if (pos > 0 && pos < t.size() && t[pos - 1] == '\r' && t[pos] == '\n') --pos;
  // To the start of the character pos falls in.
  const size_t row = content_.row_of(pos);
  const size_t start = content_.row_start(row);
  const Row& r = row_layout(row);
  // upper_bound finds the first character starting after pos; the one before it holds pos. With
  // byte_at {0,1,3,4} (a single byte, a double-byte character, a single byte, the end) and pos -
  // start 2, it finds 3 and the caret goes to start + 1. The end entry lets the row's end stay
  // where it is.
  auto it = std::upper_bound(r.byte_at.begin(), r.byte_at.end(), static_cast<unsigned>(pos - start));
  pos = start + *std::prev(it);
  caret_ = pos;
  if (!keep_anchor) anchor_ = pos;
  goal_x_ = -1;
  // A caret move ends the typing run, so the next keystroke opens a new undo step.
  last_typing_ = Typing::None;
  ensure_caret_visible();
  restart_blink();
  viewport()->update();
  announce_caret();
}

// Caret at the end, anchor at the start; the view is repainted but not scrolled.
void LineBox::selectAll() {
  anchor_ = 0;
  caret_ = content_.size();
  last_typing_ = Typing::None;
  viewport()->update();
  announce_caret();
}

// Steps back over spaces and then over one run of a single kind, within the row. In "foo  bar"
// from 7 it returns 5; from 5 it passes the spaces to 3 and the word to 0. At the row start it
// goes one character back, into the row before.
size_t LineBox::word_start(size_t pos) const {
  const size_t row = content_.row_of(pos);
  const size_t start = content_.row_start(row);
  if (pos == start) return content_.previous_char(pos);
  const Row& r = row_layout(row);
  int i = char_index(r, start, pos);
  auto kind = [&](int c) { return kind_at(content_.bytes(), start + r.byte_at[static_cast<size_t>(c)]); };
  while (i > 0 && kind(i - 1) == Kind::Space) --i;
  if (i > 0) {
    const Kind k = kind(i - 1);
    while (i > 0 && kind(i - 1) == k) --i;
  }
  return start + r.byte_at[static_cast<size_t>(i)];
}

// Steps forward over the run the character at pos belongs to, then over spaces; n is the character
// count, byte_at holding one more entry for the end. At or past the row end it moves one character
// on, into the next row.
size_t LineBox::word_end(size_t pos) const {
  const size_t row = content_.row_of(pos);
  if (pos >= content_.row_end(row)) return content_.next_char(pos);
  const size_t start = content_.row_start(row);
  const Row& r = row_layout(row);
  const int n = static_cast<int>(r.byte_at.size()) - 1;
  int i = char_index(r, start, pos);
  auto kind = [&](int c) { return kind_at(content_.bytes(), start + r.byte_at[static_cast<size_t>(c)]); };
  const Kind k = kind(i);
  while (i < n && kind(i) == k) ++i;
  while (i < n && kind(i) == Kind::Space) ++i;
  return start + r.byte_at[static_cast<size_t>(i)];
}

// Selects the run of same-kind characters around pos; an empty row selects nothing. A pos at the
// row end uses the last character, through the min with n - 1. The first set_caret collapses at
// the run start, the second extends to its end.
void LineBox::select_word_at(size_t pos) {
  const size_t row = content_.row_of(pos);
  const size_t start = content_.row_start(row);
  const Row& r = row_layout(row);
  const int n = static_cast<int>(r.byte_at.size()) - 1;
  if (n == 0) return;
  int i = std::min(char_index(r, start, pos), n - 1);
  auto kind = [&](int c) { return kind_at(content_.bytes(), start + r.byte_at[static_cast<size_t>(c)]); };
  const Kind k = kind(i);
  int a = i;
  int b = i;
  while (a > 0 && kind(a - 1) == k) --a;
  while (b < n && kind(b) == k) ++b;
  set_caret(start + r.byte_at[static_cast<size_t>(a)]);
  set_caret(start + r.byte_at[static_cast<size_t>(b)], true);
}

// Computes where a move would put the caret from pos, without moving it; move_key and the page
// steps here call it.
size_t LineBox::moved(size_t pos, Move move) const {
  const size_t row = content_.row_of(pos);
  const size_t start = content_.row_start(row);
  switch (move) {
    case Move::Left:
      return content_.previous_char(pos);
    case Move::Right:
      return content_.next_char(pos);
    case Move::WordLeft:
      return word_start(pos);
    case Move::WordRight:
      return word_end(pos);
    case Move::Start:
      return 0;
    case Move::End:
      return content_.size();
    case Move::RowStart:
    case Move::RowEnd: {
      // The start or end of the caret's line on screen (a wrapped row has several).
      const Row& r = row_layout(row);
      // RowStart and RowEnd work on the line on screen: with wrapping, one row has several lines
      // in its layout.
      QTextLine line = r.layout->lineForTextPosition(char_index(r, start, pos));
      if (!line.isValid() || r.layout->lineCount() == 1)
        return move == Move::RowStart ? start : content_.row_end(row);
      if (move == Move::RowStart) return start + r.byte_at[static_cast<size_t>(line.textStart())];
      // The last line ends at the row end; any other line gives the start of its last character,
      // because the position after it is where the next line begins.
      if (line.lineNumber() == r.layout->lineCount() - 1) return content_.row_end(row);
      return start + r.byte_at[static_cast<size_t>(
                         std::max(line.textStart(), line.textStart() + line.textLength() - 1))];
    }
    // Up and Down go to the next line on screen, within the row or into the last line of the row
    // before or the first line of the row after; on the first or last row the caret stays.
    case Move::Up:
    case Move::Down: {
      const Row& r = row_layout(row);
      const int index = char_index(r, start, pos);
      QTextLine line = r.layout->lineForTextPosition(index);
      if (!line.isValid()) line = r.layout->lineAt(0);
      // goal_x_, set by move_key, keeps the column while the caret passes shorter lines.
      const qreal x = goal_x_ >= 0 ? goal_x_ : line.cursorToX(index);
      size_t target_row = row;
      int target_line = line.lineNumber() + (move == Move::Up ? -1 : 1);
      if (target_line < 0) {
        if (row == 0) return pos;
        target_row = row - 1;
        target_line = row_layout(target_row).layout->lineCount() - 1;
      } else if (target_line >= r.layout->lineCount()) {
        if (row + 1 >= content_.rows()) return pos;
        target_row = row + 1;
        target_line = 0;
      }
      const Row& t = row_layout(target_row);
      const int at =
          std::clamp(t.layout->lineAt(target_line).xToCursor(x), 0, static_cast<int>(t.byte_at.size()) - 1);
      return content_.row_start(target_row) + t.byte_at[static_cast<size_t>(at)];
    }
    case Move::PageUp:
    case Move::PageDown: {
      size_t at = pos;
      // A page is visible_rows() single steps, each laying out rows as it needs them.
      for (int i = visible_rows(); i > 0; --i) at = moved(at, move == Move::PageUp ? Move::Up : Move::Down);
      return at;
    }
  }
  return pos;
}

// --- keys ------------------------------------------------------------------------------------

bool LineBox::move_key(QKeyEvent* e) {
  using K = QKeySequence;
  // The first entry that matches a key wins; the block keys move like the line keys.
  static const MoveKey keys[] = {
      {K::MoveToNextChar, int(Move::Right), false},        {K::SelectNextChar, int(Move::Right), true},
      {K::MoveToPreviousChar, int(Move::Left), false},     {K::SelectPreviousChar, int(Move::Left), true},
      {K::MoveToNextWord, int(Move::WordRight), false},    {K::SelectNextWord, int(Move::WordRight), true},
      {K::MoveToPreviousWord, int(Move::WordLeft), false}, {K::SelectPreviousWord, int(Move::WordLeft), true},
      {K::MoveToNextLine, int(Move::Down), false},         {K::SelectNextLine, int(Move::Down), true},
      {K::MoveToPreviousLine, int(Move::Up), false},       {K::SelectPreviousLine, int(Move::Up), true},
      {K::MoveToNextPage, int(Move::PageDown), false},     {K::SelectNextPage, int(Move::PageDown), true},
      {K::MoveToPreviousPage, int(Move::PageUp), false},   {K::SelectPreviousPage, int(Move::PageUp), true},
      {K::MoveToStartOfLine, int(Move::RowStart), false},  {K::SelectStartOfLine, int(Move::RowStart), true},
      {K::MoveToEndOfLine, int(Move::RowEnd), false},      {K::SelectEndOfLine, int(Move::RowEnd), true},
      {K::MoveToStartOfBlock, int(Move::RowStart), false}, {K::SelectStartOfBlock, int(Move::RowStart), true},
      {K::MoveToEndOfBlock, int(Move::RowEnd), false},     {K::SelectEndOfBlock, int(Move::RowEnd), true},
      {K::MoveToStartOfDocument, int(Move::Start), false}, {K::SelectStartOfDocument, int(Move::Start), true},
      {K::MoveToEndOfDocument, int(Move::End), false},     {K::SelectEndOfDocument, int(Move::End), true},
  };
  for (const MoveKey& k : keys) {
    if (!e->matches(k.key)) continue;
    const auto move = static_cast<Move>(k.move);
    const bool vertical =
        move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    // Before the first vertical move of a run the goal is taken from the caret. set_caret clears
    // goal_x_, so it is saved in goal and put back after.
    if (vertical && goal_x_ < 0) {
      const size_t start = content_.row_start(content_.row_of(caret_));
      const Row& r = row_layout(content_.row_of(caret_));
      const int index = char_index(r, start, caret_);
      QTextLine line = r.layout->lineForTextPosition(index);
      goal_x_ = line.isValid() ? line.cursorToX(index) : 0;
    }
    const qreal goal = goal_x_;
    size_t target;
    // Plain Left or Right with a selection collapses it to that end instead of stepping.
    if (!k.select && has_selection() && (move == Move::Left || move == Move::Right))
      target = move == Move::Left ? std::min(caret_, anchor_)
                                  : std::max(caret_, anchor_);  // the selection collapses
    else
      target = moved(caret_, move);
    // Page keys scroll the view by as many rows as they move the caret, keeping its place on
    // screen.
    if (move == Move::PageUp || move == Move::PageDown) {
      QScrollBar* v = verticalScrollBar();
      v->setValue(v->value() + (move == Move::PageUp ? -1 : 1) * visible_rows());
    }
    set_caret(target, k.select);
    if (vertical) goal_x_ = goal;
    return true;
  }
  return false;
}

// Returns false for keys it leaves alone, so keyPressEvent ignores them and they go on to the
// parent. Editing commands on a read-only box still return true; edit does nothing there.
bool LineBox::edit_key(QKeyEvent* e) {
  using K = QKeySequence;
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (e->matches(K::SelectAll)) {
    selectAll();
  } else if (e->matches(K::Copy)) {
    copy();
  } else if (e->matches(K::Cut)) {
    cut();
  } else if (e->matches(K::Paste)) {
    paste();
  } else if (e->matches(K::Undo)) {
    undo();
  } else if (e->matches(K::Redo) || (e->key() == Qt::Key_Y && mods == Qt::ControlModifier)) {
    redo();
  } else if (e->matches(K::Delete)) {
    if (has_selection())
      delete_selection();
    else
      replace(caret_, content_.next_char(caret_) - caret_, {}, Typing::Delete);
  } else if (e->matches(K::DeleteEndOfWord)) {
    if (has_selection())
      delete_selection();
    else
      replace(caret_, word_end(caret_) - caret_, {}, Typing::None);
  } else if (e->matches(K::DeleteStartOfWord)) {
    if (has_selection()) {
      delete_selection();
    } else {
      const size_t from = word_start(caret_);
      replace(from, caret_ - from, {}, Typing::None);
    }
  } else if (e->key() == Qt::Key_Backspace && (mods & ~Qt::ShiftModifier) == 0) {
    if (has_selection()) {
      delete_selection();
    } else {
      const size_t from = content_.previous_char(caret_);
      replace(from, caret_ - from, {}, Typing::Backspace);
    }
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // A read-only box leaves Return and Enter unhandled, so they go to the parent.
    if (read_only_) return false;
    replace_selection("\r\n", Typing::None);
  } else if (e->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
    if (read_only_) return false;
    // A tab joins the typing run like any typed character.
    replace_selection("\t", Typing::Insert);
  } else {
    const QString typed = e->text();
    // Control or Meta combinations are commands and type nothing, except Ctrl+Alt, which is how
    // AltGr arrives.
    const bool command = (mods & (Qt::ControlModifier | Qt::MetaModifier)) &&
                         mods != (Qt::ControlModifier | Qt::AltModifier);  // AltGr types
    if (read_only_ || typed.isEmpty() || command || !typed.at(0).isPrint()) return false;
    replace_selection(to_gbk(typed), Typing::Insert);
  }
  return true;
}

// Move keys are tried first, then edit keys.
void LineBox::keyPressEvent(QKeyEvent* e) {
  if (move_key(e) || edit_key(e)) {
    e->accept();
    return;
  }
  e->ignore();
}

// Accepting the ShortcutOverride makes Qt deliver the key to the box as a key press instead of
// firing a window shortcut. With no modifier or only Shift, every key code below Key_Escape (the
// character keys) is kept as well.
bool LineBox::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    // Editing keys belong to the box, not to shortcuts of the window around it.
    auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    using K = QKeySequence;
    const bool plain = mods == Qt::NoModifier || mods == Qt::ShiftModifier;
    if (k->matches(K::Copy) || k->matches(K::Cut) || k->matches(K::Paste) || k->matches(K::Undo) ||
        k->matches(K::Redo) || k->matches(K::SelectAll) || k->matches(K::Delete) ||
        k->matches(K::DeleteStartOfWord) || k->matches(K::DeleteEndOfWord) ||
        k->matches(K::MoveToStartOfDocument) || k->matches(K::MoveToEndOfDocument) ||
        k->matches(K::SelectStartOfDocument) || k->matches(K::SelectEndOfDocument) ||
        k->matches(K::MoveToNextWord) || k->matches(K::MoveToPreviousWord) ||
        (plain && (k->key() < Qt::Key_Escape || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Return ||
                   k->key() == Qt::Key_Enter || k->key() == Qt::Key_Home || k->key() == Qt::Key_End ||
                   k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
                   k->key() == Qt::Key_Down || k->key() == Qt::Key_Delete))) {
      k->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(e);
}

// Returning false keeps Tab inside an editable box; a read-only box passes focus on.
bool LineBox::focusNextPrevChild(bool next) {
  // Tab types a tab into an editable box, as in a plain text box.
  if (!read_only_) return false;
  return QAbstractScrollArea::focusNextPrevChild(next);
}

// --- mouse -----------------------------------------------------------------------------------

void LineBox::mousePressEvent(QMouseEvent* e) {
  // Other buttons are ignored, so the right button reaches contextMenuEvent.
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  // Shift-click extends the selection from the anchor.
  set_caret(position_at(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
  dragging_ = true;
  drag_pos_ = e->position().toPoint();
  e->accept();
}

void LineBox::mouseMoveEvent(QMouseEvent* e) {
  // Only a left-button drag that began in the box extends the selection.
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  drag_pos_ = e->position().toPoint();
  drag_to(drag_pos_);
  // The autoscroll timer runs only while the pointer is outside the view.
  if (viewport()->rect().contains(drag_pos_))
    autoscroll_.stop();
  else if (!autoscroll_.isActive())
    autoscroll_.start(kAutoscrollMs, this);
}

void LineBox::drag_to(QPoint p) { set_caret(position_at(p), true); }

void LineBox::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  dragging_ = false;
  autoscroll_.stop();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Where the platform has a primary selection, the mouse selection goes there on release.
  if (has_selection() && clipboard->supportsSelection())
    clipboard->setText(selectedText(), QClipboard::Selection);
}

void LineBox::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  select_word_at(position_at(e->position().toPoint()));
  // Clearing dragging_ keeps mouse moves before the release from changing the word selection.
  dragging_ = false;
}

void LineBox::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blink_.timerId()) {
    caret_on_ = !caret_on_;
    // Repaints only the caret's rectangle, widened by 2 pixels on each side.
    viewport()->update(caret_rect().adjusted(-2, 0, 2, 0));
  } else if (e->timerId() == autoscroll_.timerId()) {
    // Each tick scrolls one step in each direction the pointer is beyond the view, then extends
    // the selection to the nearest point inside it.
    const QRect view = viewport()->rect();
    if (drag_pos_.y() < view.top()) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (drag_pos_.y() > view.bottom())
      verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (drag_pos_.x() < view.left())
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (drag_pos_.x() > view.right())
      horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    drag_to(QPoint(std::clamp(drag_pos_.x(), view.left(), view.right()),
                   std::clamp(drag_pos_.y(), view.top(), view.bottom())));
  } else {
    QAbstractScrollArea::timerEvent(e);
  }
}

// The caret is shown only in a focused, editable box; each half of the flash time toggles it, and
// a flash time of 0 leaves it steady.
void LineBox::restart_blink() {
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && !read_only_) {
    caret_on_ = true;
    if (flash > 0)
      blink_.start(flash / 2, this);
    else
      blink_.stop();
  } else {
    caret_on_ = false;
    blink_.stop();
  }
}

void LineBox::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  restart_blink();
  // Repainted so the caret appears or disappears at once.
  viewport()->update();
}

void LineBox::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  restart_blink();
  viewport()->update();
}

// --- context menu ----------------------------------------------------------------------------

QMenu* LineBox::create_context_menu() {
  // Parented to the box, yet the caller owns and deletes it; the enabled states are taken once,
  // when the menu is made.
  auto* menu = new QMenu(this);
  auto add = [menu, this](const QString& caption, QKeySequence::StandardKey key, bool enabled, auto fn) {
    QAction* action = menu->addAction(caption);
    action->setShortcut(key);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, fn);
  };
  const bool editable = !read_only_;
  add(QStringLiteral("撤销(&U)"), QKeySequence::Undo, can_undo(), [this] { undo(); });
  add(QStringLiteral("重做(&R)"), QKeySequence::Redo, can_redo(), [this] { redo(); });
  menu->addSeparator();
  add(QStringLiteral("剪切(&T)"), QKeySequence::Cut, editable && has_selection(), [this] { cut(); });
  add(QStringLiteral("复制(&C)"), QKeySequence::Copy, has_selection(), [this] { copy(); });
  add(QStringLiteral("粘贴(&P)"), QKeySequence::Paste,
      editable && !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
  add(QStringLiteral("删除"), QKeySequence::UnknownKey, editable && has_selection(),
      [this] { delete_selection(); });
  menu->addSeparator();
  // Select all is disabled only when the box is empty.
  add(QStringLiteral("全选(&A)"), QKeySequence::SelectAll, !content_.empty(), [this] { selectAll(); });
  return menu;
}

void LineBox::contextMenuEvent(QContextMenuEvent* e) {
  std::unique_ptr<QMenu> menu(create_context_menu());
  // A menu opened from the keyboard appears below the caret.
  const QPoint at = e->reason() == QContextMenuEvent::Keyboard
                        ? viewport()->mapToGlobal(caret_rect().bottomLeft())
                        : e->globalPos();
  menu->exec(at);
}

// --- input methods ---------------------------------------------------------------------------

void LineBox::inputMethodEvent(QInputMethodEvent* e) {
  // A read-only box ignores input method text.
  if (read_only_) {
    e->ignore();
    return;
  }
  // The preedit is drawn in the caret's row, so the cached layouts of the old and the new caret
  // row are dropped to be laid out again. The committed text goes in as typing, and only then is
  // the new preedit stored.
  const size_t row = content_.row_of(caret_);
  preedit_.clear();
  rows_.erase(row);
  if (!e->commitString().isEmpty()) replace_selection(to_gbk(e->commitString()), Typing::Insert);
  preedit_ = e->preeditString();
  rows_.erase(content_.row_of(caret_));
  ensure_caret_visible();
  viewport()->update();
  e->accept();
}

// Answers for the caret's row only: positions are character indices in that row's layout, and the
// surrounding text is that row.
QVariant LineBox::inputMethodQuery(Qt::InputMethodQuery query) const {
  const size_t row = content_.row_of(caret_);
  const size_t start = content_.row_start(row);
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
      return QRectF(caret_rect().translated(viewport()->pos()));
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return char_index(row_layout(row), start, caret_);
    case Qt::ImAnchorPosition:
      // An anchor on another row is reported at the caret, so the input method sees no selection.
      return char_index(row_layout(row), start, content_.row_of(anchor_) == row ? anchor_ : caret_);
    case Qt::ImSurroundingText:
      return row_layout(row).layout->text();
    case Qt::ImCurrentSelection:
      // The selected text is given only when it is under 64u << 10 bytes; otherwise an empty
      // string.
      return std::max(caret_, anchor_) - std::min(caret_, anchor_) < (64u << 10) ? selectedText() : QString();
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

}  // namespace tessaly
