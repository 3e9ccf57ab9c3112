#include "gui/input_memory.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <map>
#include <vector>

#include "core/text/files.h"
#include "core/text/text.h"
#include "gui/gbk_qt.h"
#include "gui/line_box.h"
#include "gui/window_services.h"

namespace tessaly {
namespace {

const char* const kForgotten = "tessaly_forget_input";
const char* const kFolder = "记住的输入";
// The first line of the file: what it is and its layout's version.
const std::string kHeader = "TESSALY-INPUTS 1\r\n";

// The kinds of value, as the file names them.
enum class Kind : char { List = 'L', Line = 'T', Check = 'C', Choice = 'X', Number = 'N' };

bool kept(const QWidget* w) {
  if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")) ||
      w->property(kForgotten).toBool())
    return false;
  if (auto* line = qobject_cast<const QLineEdit*>(w)) {
    // A password box holds a secret; a read-only one shows a figure the tool works out; the line
    // inside a choice or number box belongs to that box.
    if (line->echoMode() != QLineEdit::Normal || line->isReadOnly()) return false;
    if (qobject_cast<const QComboBox*>(w->parentWidget()) ||
        qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
      return false;
    return true;
  }
  if (auto* box = qobject_cast<const LineBox*>(w)) return !box->isReadOnly();
  return qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QSpinBox*>(w);
}

// The kept controls under root with their keys: the objectName, and "#2", "#3"... for a later
// control with a name met before (in the order the controls were made).
std::vector<std::pair<std::string, QWidget*>> kept_controls(QWidget* root) {
  std::vector<std::pair<std::string, QWidget*>> out;
  std::map<QString, int> seen;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!kept(w)) continue;
    const int n = ++seen[w->objectName()];
    std::string key = to_gbk(w->objectName());
    if (n > 1) key += "#" + std::to_string(n);
    out.emplace_back(std::move(key), w);
  }
  return out;
}

void put(std::string& out, const std::string& key, Kind kind, std::string_view value) {
  out += key;
  out += '\t';
  out += static_cast<char>(kind);
  out += '\t';
  out += std::to_string(value.size());
  out += "\r\n";
  out += value;
  out += "\r\n";
}

void apply(QWidget* w, Kind kind, const std::string& value) {
  if (auto* box = qobject_cast<LineBox*>(w); box && kind == Kind::List) {
    box->set_text(value);
  } else if (auto* line = qobject_cast<QLineEdit*>(w); line && kind == Kind::Line) {
    line->setText(from_gbk(value));
  } else if (auto* radio = qobject_cast<QRadioButton*>(w); radio && kind == Kind::Check) {
    // A radio button is unset by setting another of its group.
    if (value == "1") radio->setChecked(true);
  } else if (auto* check = qobject_cast<QCheckBox*>(w); check && kind == Kind::Check) {
    check->setChecked(value == "1");
  } else if (auto* choice = qobject_cast<QComboBox*>(w); choice && kind == Kind::Choice) {
    const QString text = from_gbk(value);
    if (const int at = choice->findText(text); at >= 0)
      choice->setCurrentIndex(at);
    else if (choice->isEditable())
      choice->setEditText(text);
  } else if (auto* number = qobject_cast<QSpinBox*>(w); number && kind == Kind::Number) {
    if (const std::optional<int> n = whole_number(value)) number->setValue(*n);
  }
}

// Writes the controls back to the file when root's window closes and when the program ends.
class InputMemory : public QObject {
 public:
  InputMemory(QWidget* root, std::string path, std::string saved)
      : QObject(root), root_(root), path_(std::move(path)), saved_(std::move(saved)) {
    if (QWidget* window = root->window()) window->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &InputMemory::save);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == root_->window()) save();
    return false;
  }

  void save() {
    if (!root_) return;
    const std::string bytes = remembered_inputs(root_);
    if (bytes == saved_) return;
    make_dir(program_path({kFolder}));  // made at the first save
    if (replace_file(path_, bytes)) saved_ = bytes;
  }

 private:
  QPointer<QWidget> root_;
  std::string path_;
  std::string saved_;
};

}  // namespace

std::string input_memory_file(int window, int page) {
  return std::string(kFolder) + "/" +
         (window > 0 ? "窗口" + std::to_string(window) : "页面" + std::to_string(page)) + ".txt";
}

std::string remembered_inputs(QWidget* root) {
  std::string out = kHeader;
  for (const auto& [key, w] : kept_controls(root)) {
    if (auto* box = qobject_cast<LineBox*>(w))
      put(out, key, Kind::List, box->text());
    else if (auto* line = qobject_cast<QLineEdit*>(w))
      put(out, key, Kind::Line, to_gbk(line->text()));
    else if (auto* check = qobject_cast<QAbstractButton*>(w))
      put(out, key, Kind::Check, check->isChecked() ? "1" : "0");
    else if (auto* choice = qobject_cast<QComboBox*>(w))
      put(out, key, Kind::Choice, to_gbk(choice->currentText()));
    else if (auto* number = qobject_cast<QSpinBox*>(w))
      put(out, key, Kind::Number, std::to_string(number->value()));
  }
  return out;
}

void restore_inputs(QWidget* root, const std::string& bytes) {
  if (!bytes.starts_with(kHeader)) return;  // not ours (or an older layout): the samples stay
  std::map<std::string, QWidget*> controls;
  for (const auto& [key, w] : kept_controls(root)) controls.emplace(key, w);
  size_t at = kHeader.size();
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return;
    const std::string head = bytes.substr(at, end - at);
    const size_t tab1 = head.find('\t'), tab2 = head.rfind('\t');
    if (tab1 == std::string::npos || tab2 != tab1 + 2) return;  // a damaged file: what came before stays
    const std::optional<int> length = whole_number(head.substr(tab2 + 1));
    const size_t start = end + 2;
    if (!length || start + static_cast<size_t>(*length) > bytes.size()) return;
    if (auto it = controls.find(head.substr(0, tab1)); it != controls.end())
      apply(it->second, static_cast<Kind>(head[tab1 + 1]), bytes.substr(start, static_cast<size_t>(*length)));
    at = start + static_cast<size_t>(*length) + 2;
  }
}

void remember_inputs(QWidget* root, const std::string& file) {
  const WindowServices* services = window_services();
  if (!root || !services || !services->remember_inputs) return;
  const std::string path = program_path({file});
  std::string saved = read_file(path);
  restore_inputs(root, saved);
  new InputMemory(root, path, std::move(saved));
}

void forget_input(QWidget* control) { control->setProperty(kForgotten, true); }

}  // namespace tessaly
