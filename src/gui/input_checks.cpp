/*
 * Each check returns true when the box passes. Otherwise it shows the message in an information
 * box, puts the focus on the box and returns false, so callers can chain checks with && and stop
 * at the first refusal.
 */
#include "gui/input_checks.h"

#include <QLineEdit>

#include "core/text/text.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/line_box.h"

namespace tessaly {
namespace {

bool refuse(QWidget* box, const QString& message) {
  message_box(message, kIconInformation);
  box->setFocus();
  return false;
}

}  // namespace

bool require_lines(LineBox* box, const QString& message) {
  bool any = false;
  // Every line is still visited after a filled one is found; the flag only skips the trimming.
  for_each_line(box->text(), [&any](std::string_view line) {
    if (!any && !trim_both(line).empty()) any = true;
  });
  return any || refuse(box, message);
}

bool require_text(QLineEdit* box, const QString& message) {
  return !box->text().trimmed().isEmpty() || refuse(box, message);
}

bool require_number(QLineEdit* box, int least, const QString& message) {
  // The text is converted to GBK before parsing, since whole_number reads program text.
  const std::optional<int> number = whole_number(to_gbk(box->text()));
  return (number && *number >= least) || refuse(box, message);
}

bool require_valid(QWidget* box, bool valid, const QString& message) { return valid || refuse(box, message); }

bool require_thread_count(QLineEdit* box) {
  return require_number(box, 1, QStringLiteral("线程数要填一个不小于1的整数（例如10），请改好后再开始。"));
}

bool require_delay(QLineEdit* box, const QString& unit) {
  // An empty or all-space delay passes with no message; anything else must be a whole number of at
  // least 0.
  return box->text().trimmed().isEmpty() ||
         require_number(box, 0,
                        QStringLiteral("延迟要填一个不小于0的整数（%1），请改好后再开始。").arg(unit));
}

}  // namespace tessaly
