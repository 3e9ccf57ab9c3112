/*
 * Wires list boxes to the controls around them. A count box is kept in step through the list's
 * textChanged signal, and copy and clear buttons act on a box or report list. A writer streams job
 * output into a box through the bridge and pauses on a round trip after every 4 MiB so the window
 * can keep up.
 */
#include "gui/line_list.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLineEdit>

#include "gui/bridge.h"
#include "gui/controls.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/report_list.h"

namespace tessaly {

void bind_line_count(LineBox* list, QLineEdit* count) {
  auto update = [list, count] { count->setText(QString::number(list->item_count())); };
  // The count box is the connection's context, so the connection goes away when the count box is
  // destroyed.
  QObject::connect(list, &LineBox::textChanged, count, update);
  // The connection fires only on later changes, so the current count is shown once here.
  update();
}

LineBox* make_counted_list(QWidget* group, const char* list_name, const char* count_name,
                           const QString& count_label) {
  LineBox* list = make_list_box(group, list_name);
  QLineEdit* count = make_line_box(group, count_name);
  count->setMaximumWidth(60);
  auto* layout = new QGridLayout(group);
  // The list spans all three grid columns; column 2 alone stretches, so the label and the narrow
  // count stay at the left.
  layout->addWidget(list, 0, 0, 1, 3);
  layout->addWidget(make_label(group, "", count_label), 1, 0);
  layout->addWidget(count, 1, 1);
  layout->setColumnStretch(2, 1);
  bind_line_count(list, count);
  return list;
}

void bind_copy_button(QAbstractButton* button, QWidget* box, const QString& message, const QString& caption,
                      MessageFlags flags) {
  // The box is the context object, so the handler is dropped with the box and never reads a
  // destroyed one.
  QObject::connect(button, &QAbstractButton::clicked, box, [box, message, caption, flags] {
    set_clipboard_text(from_gbk_lines(box_text(box)));
    message_box(message, flags, caption);
  });
}

void bind_clear_button(QAbstractButton* button, QWidget* box) {
  QObject::connect(button, &QAbstractButton::clicked, box, [box] { set_box_text(box, {}); });
}

void bind_clear_button(QAbstractButton* button, ReportList* list) {
  QObject::connect(button, &QAbstractButton::clicked, list, [list] { list->lv_clear(); });
}

TextList box_lines(const QWidget* box) { return split_lines(box_text(box)); }

LineOutput::Write box_writer(Bridge& bridge, QWidget* box) {
  // 4 << 20 is 4 MiB of block bytes between waits.
  constexpr size_t kSyncBytes = 4 << 20;
  return [&bridge, box, pending = size_t{0}](std::string_view block) mutable {
    bridge.append(box, block);
    pending += block.size();
    if (pending >= kSyncBytes) {
      // Per the header, this empty call holds the worker until the window has shown the appends
      // queued before it. Resetting pending spaces the waits: with 1 MiB blocks, every fourth
      // block waits.
      bridge.call([] {});
      pending = 0;
    }
  };
}

}  // namespace tessaly
