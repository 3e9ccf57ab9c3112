#pragma once
// Every modal or outside-world action of the windows goes through these hooks, so that tests
// can answer them (record "复制成功" instead of blocking on a modal box).
#include <QString>

#include <functional>

class QWidget;

namespace tessaly {

// What a message box shows besides its text and caption: at most one icon, and its buttons
// (no flags: no icon, one OK button). Combined with |.
enum class MessageFlags : unsigned {};
inline constexpr MessageFlags kIconError{1u << 0};
inline constexpr MessageFlags kIconWarning{1u << 1};
inline constexpr MessageFlags kIconInformation{1u << 2};
inline constexpr MessageFlags kButtonsYesNo{1u << 3};  // Yes and No instead of OK

constexpr MessageFlags operator|(MessageFlags a, MessageFlags b) {
  return MessageFlags{static_cast<unsigned>(a) | static_cast<unsigned>(b)};
}
// True when every flag of `wanted` is among `flags`.
constexpr bool has_flags(MessageFlags flags, MessageFlags wanted) {
  return (static_cast<unsigned>(flags) & static_cast<unsigned>(wanted)) == static_cast<unsigned>(wanted);
}

// The button that closed a message box.
enum class MessageAnswer { Ok, Yes, No };

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  QString title;
  QString filter;     // Qt filter text, for example "文本文件 (*.txt)"
  QString file_name;  // initial name; receives the chosen path
};

struct UiHooks {
  // Shows a message box and returns the button pressed.
  std::function<MessageAnswer(const QString& text, MessageFlags flags, const QString& caption)> message_box;
  std::function<void(const QString& text)> set_clipboard_text;
  // True and the chosen path in request.file_name when the user confirms.
  std::function<bool(FileDialogRequest& request)> file_dialog;
  // Picks a folder; empty when cancelled.
  std::function<QString(const QString& title)> folder_dialog;
  // Hands a file, folder or URL to the desktop shell ("open", "explore", ...).
  std::function<void(const QString& operation, const QString& target)> shell_open;
  // Ends the application's event loop (the program then exits).
  std::function<void()> quit_application;
};

// The real ones: dialogs, the clipboard and the desktop shell.
UiHooks real_ui_hooks();
// The hooks in force: those of the window services in force (gui/window_services.h; a test
// answers them there), else the real ones.
const UiHooks& ui_hooks();

// The program's operations, routed through the hooks. Call them on the window thread.
MessageAnswer message_box(const QString& text, MessageFlags flags = {}, const QString& caption = QString());
void set_clipboard_text(const QString& text);
bool file_dialog(FileDialogRequest& request);
QString folder_dialog(const QString& title);
void shell_open(const QString& operation, const QString& target);
void quit_application();

// The default caption of message boxes.
QString default_caption();

// Tells the user what to do with a folder's files (`text`, which names them by their real
// paths) and offers to open the folder in the desktop's file browser. True when it was opened.
bool offer_to_open_folder(const QString& text, const QString& folder);

}  // namespace tessaly
