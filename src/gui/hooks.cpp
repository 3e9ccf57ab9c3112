/*
 * Supplies the real dialog, clipboard and desktop-shell actions as one UiHooks set, and routes
 * each public operation through the hooks in force. Every wrapper looks the hooks up again on each
 * call: those of the current window services when there are any, else one real set built on first
 * use. A test that installs window services therefore answers every later call. Message boxes get
 * the default caption when none is given, and are widened so that their caption shows whole.
 */
#include "gui/hooks.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QUrl>

#include <algorithm>

#include "gui/window_services.h"

namespace tessaly {
namespace {

// A message box sizes itself to its text alone; a short text gives a box so narrow that the
// title bar cuts its caption to "…". A row as wide as the caption (with room for the title
// bar's icon and buttons) keeps it whole. Added last: setting the icon rebuilds the layout.
void widen_to_caption(QMessageBox& box) {
  // Worked numbers: a caption 200 px wide gives 200*6/5 + 170 = 410. A caption 50 px wide gives 60
  // + 170 = 230, which rises to the 300 floor.
  constexpr int kTitleBarExtras = 170;  // the window icon and the three window buttons
  constexpr int kNarrowest = 300;
  const int title_width = box.fontMetrics().horizontalAdvance(box.windowTitle());
  const int width = std::max(kNarrowest, title_width * 6 / 5 + kTitleBarExtras);
  // The spacer goes in a new bottom row spanning every column. A box whose layout is not a grid is
  // left at its own width.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

UiHooks real_ui_hooks() {
  UiHooks h;
  h.message_box = [](const QString& text, MessageFlags flags, const QString& caption) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    // Only one icon is set. When several icon flags are combined, Information wins over Error, and
    // Error over Warning.
    if (has_flags(flags, kIconInformation))
      box.setIcon(QMessageBox::Information);
    else if (has_flags(flags, kIconError))
      box.setIcon(QMessageBox::Critical);
    else if (has_flags(flags, kIconWarning))
      box.setIcon(QMessageBox::Warning);
    const bool yes_no = has_flags(flags, kButtonsYesNo);
    box.setStandardButtons(yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // This must come after setIcon, which rebuilds the layout and would drop an earlier spacer.
    widen_to_caption(box);
    const int pressed = box.exec();
    // Without Yes/No, any way of closing the box counts as Ok. With Yes/No, anything but the Yes
    // button, such as Escape, counts as No.
    if (!yes_no) return MessageAnswer::Ok;
    return pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
  };
  h.set_clipboard_text = [](const QString& text) { QApplication::clipboard()->setText(text); };
  h.file_dialog = [](FileDialogRequest& r) {
    QString path =
        r.kind == FileDialogKind::Open
            ? QFileDialog::getOpenFileName(QApplication::activeWindow(), r.title, r.file_name, r.filter)
            : QFileDialog::getSaveFileName(QApplication::activeWindow(), r.title, r.file_name, r.filter);
    // An empty path means the user cancelled. file_name then keeps its initial name.
    if (path.isEmpty()) return false;
    r.file_name = path;
    return true;
  };
  h.folder_dialog = [](const QString& title) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title);
  };
  h.shell_open = [](const QString&, const QString& target) {
    // A target containing "://" is taken as a URL, anything else as a local path. The operation
    // string is not used here.
    QUrl url = target.contains(QStringLiteral("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    QDesktopServices::openUrl(url);
  };
  h.quit_application = [] { QCoreApplication::quit(); };
  return h;
}

const UiHooks& ui_hooks() {
  if (WindowServices* services = window_services()) return services->hooks;
  // Built once, on the first call made without window services, and shared by every later such
  // call.
  static const UiHooks real = real_ui_hooks();
  return real;
}

QString default_caption() { return QStringLiteral("信息："); }

MessageAnswer message_box(const QString& text, MessageFlags flags, const QString& caption) {
  // An empty caption is replaced here, so hooks never receive an empty one.
  return ui_hooks().message_box(text, flags, caption.isEmpty() ? default_caption() : caption);
}

void set_clipboard_text(const QString& text) { ui_hooks().set_clipboard_text(text); }

bool file_dialog(FileDialogRequest& request) { return ui_hooks().file_dialog(request); }

QString folder_dialog(const QString& title) { return ui_hooks().folder_dialog(title); }

void shell_open(const QString& operation, const QString& target) { ui_hooks().shell_open(operation, target); }

void quit_application() { ui_hooks().quit_application(); }

bool offer_to_open_folder(const QString& text, const QString& folder) {
  // Any answer but Yes, including closing the box, opens nothing.
  if (message_box(text + QStringLiteral("\n\n现在打开这个文件夹吗？"), kButtonsYesNo | kIconInformation) !=
      MessageAnswer::Yes)
    return false;
  shell_open(QStringLiteral("open"), folder);
  return true;
}

}  // namespace tessaly
