/*
 * Helpers for the window tests: they drive widgets the way a user would, read their contents back,
 * and wait for asynchronous work to settle. HookRecorder replaces the hooks of the window services
 * in force with recording stubs fed from queued answers, and puts the saved hooks back when
 * destroyed, so it must be created while those services exist and destroyed before they are. Each
 * waiting helper passes a predicate to wait_until: workers_ended checks the running worker
 * threads, wait_until_idle checks every Task under a root, and drain_posted_events waits for
 * queued markers.
 */
#include "gui/support/gui_test.h"

#include <memory>

#include "gui/gbk_qt.h"
#include "gui/report_list.h"
#include "gui/task.h"
#include "gui/worker_task.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QThread>

#include "support/test_support.h"

namespace tessaly::test {

void click(QAbstractButton* button) {
  // Clicking a disabled button aborts the test instead of silently doing nothing.
  if (!button->isEnabled()) qFatal("button is disabled: %s", qPrintable(button->objectName()));
  // A check box or radio button takes clicks on its indicator and text, not far right of them:
  // press the indicator, where a user does.
  if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  else
    QTest::mouseClick(button, Qt::LeftButton);
}

void type_text(QWidget* box, const QString& text) {
  box->setFocus();
  for (QChar c : text) {
    // A newline is sent as the Return key, the way a user ends a line.
    if (c == u'\n')
      QTest::keyClick(box, Qt::Key_Return);
    else
      QTest::keyClicks(box, QString(c));
  }
}

void paste(LineBox* box, const QString& text) {
  // Selecting everything first makes the insert replace the whole content in one edit.
  box->selectAll();
  box->insertPlainText(text);
}

QStringList lines_of(const LineBox* box) {
  QString text = box->toPlainText();
  // "a\nb\n" gives {"a", "b"}; empty text gives no lines rather than one empty line.
  if (text.isEmpty()) return {};
  QStringList lines = text.split(u'\n');
  if (text.endsWith(u'\n')) lines.removeLast();
  return lines;
}

QStringList sl(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* item : items) out << QString::fromUtf8(item);
  return out;
}

QString text_of(const QWidget* root, const char* name) { return control<LineBox>(root, name)->toPlainText(); }

QString line_of(const QWidget* root, const char* name) { return control<QLineEdit>(root, name)->text(); }

QStringList row_of(const ReportList* list, int row, int columns) {
  QStringList out;
  for (int c = 0; c < columns; ++c) out << from_gbk(list->lv_get_cell(row, c));
  return out;
}

namespace {

WindowServices& window_services_in_force() {
  WindowServices* services = window_services();
  if (!services) qFatal("no window services in force");
  return *services;
}

}  // namespace

// The current hooks are copied into saved_ before being overwritten, so the destructor can restore
// them.
HookRecorder::HookRecorder() : services_(window_services_in_force()), saved_(services_.hooks) {
  UiHooks& h = services_.hooks;
  h.message_box = [this](const QString& text, MessageFlags flags, const QString& caption) {
    messages.push_back({text, flags, caption});
    // Queued answers are used first in, first out; once none are left, every message box returns
    // Ok.
    return next_answers.isEmpty() ? MessageAnswer::Ok : next_answers.takeFirst();
  };
  h.set_clipboard_text = [this](const QString& text) { clipboard << text; };
  h.shell_open = [this](const QString&, const QString& target) { shell_targets << target; };
  h.quit_application = [this] { ++quit_requests; };
  h.file_dialog = [this](FileDialogRequest& r) {
    // An empty queue or an empty queued name both act as a cancelled dialog.
    if (next_files.isEmpty()) return false;
    QString f = next_files.takeFirst();
    if (f.isEmpty()) return false;
    r.file_name = f;
    return true;
  };
  h.folder_dialog = [this](const QString&) {
    return next_folders.isEmpty() ? QString() : next_folders.takeFirst();
  };
}

HookRecorder::~HookRecorder() { services_.hooks = saved_; }

QStringList HookRecorder::message_texts() const {
  QStringList out;
  for (const auto& m : messages) out << m.text;
  return out;
}

void save_screenshot(QWidget* window, const char* name) {
  QString folder = qEnvironmentVariable("TESSALY_SCREENSHOTS");
  // Screenshots are saved only when TESSALY_SCREENSHOTS names a folder.
  if (folder.isEmpty()) return;
  if (!window->grab().save(folder + QChar(u'/') + QString::fromUtf8(name) + QStringLiteral(".png")))
    qWarning("could not save the picture %s", name);
}

void use_test_screens() {
  // Qt reads QT_QPA_PLATFORM when the application object is built, so this must be called before
  // that to take effect.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TESSALY_SOURCE_DIR "/tests/gui/support/screens.json");
}

void process_events_briefly() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  // Objects queued with deleteLater are deleted here, which processEvents alone does not do
  // outside an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QThread::usleep(300);  // let workers run without spinning a core here
}

bool workers_ended(int timeout_ms) {
  return wait_until([] { return running_worker_threads() == 0; }, timeout_ms);
}

bool drain_posted_events(int timeout_ms) {
  // Posted events are delivered in order: once a marker posted now has run, everything posted
  // before it has too. A second round takes what the first one's events posted.
  for (int round = 0; round < 2; ++round) {
    // The flag is shared so that a marker still queued after a timeout writes to live memory when
    // it finally runs.
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    if (!wait_until([&] { return *reached; }, timeout_ms)) return false;
  }
  return true;
}

bool wait_until_idle(const QObject* root, int timeout_ms) {
  return wait_until(
      [root] {
        for (const Task* task : root->findChildren<Task*>())
          if (task->active()) return false;
        return true;
      },
      timeout_ms);
}

}  // namespace tessaly::test
