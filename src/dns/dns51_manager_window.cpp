/*
 * Builds the 51dns domain manager on top of DnsManagerWindow. The base gets the list's three
 * columns (name in column 1, ID in column 2) and the deletion settings, and this constructor lays
 * out buttons, links and an export box around the base's list_. Listing and ticking go to the
 * base's list_domains, tick_all and invert_ticks. Deletion goes through the base's delete_ticked
 * with a callback that removes confirmed rows, and export copies the base's names into the export
 * box.
 */
#include "dns/dns51_manager_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dns/dns51_client.h"
#include "gui/bridge.h"
#include "gui/controls.h"
#include "gui/report_list.h"
#include "gui/worker_task.h"

namespace tessaly {

Dns51ManagerWindow::Dns51ManagerWindow(Dns51Client& console, QWidget* parent)
    : DnsManagerWindow(
          {
              .window = kWindow,
              .console = &console,
              .columns = {{QStringLiteral("     |"), 80},
                          {QStringLiteral("域名"), 150},
                          {QStringLiteral("domainsID"), 120}},
              .name_column = 1,
              .id_column = 2,
              .listed = {},
              .deletion_notice = QStringLiteral("此功能正在开发"),
              .deleted = {},
              .deletion_pause_ms = 300,
          },
          parent) {
  auto* list_button = make_button(this, "按钮获取域名和IP", QStringLiteral("获取域名和IP"));
  auto* release = make_button(this, "按钮1", QStringLiteral("停止获取"));
  auto* tick_all_button = make_button(this, "按钮2", QStringLiteral("全选"));
  auto* invert = make_button(this, "按钮3", QStringLiteral("反选"));
  auto* tick_all_link = make_link(this, "超级链接框1", QStringLiteral("全选"));
  auto* invert_link = make_link(this, "超级链接框2", QStringLiteral("反选"));
  auto* delete_button = make_button(this, "按钮_51开始删除", QStringLiteral("删除选中"));

  auto* export_button = make_button(this, "按钮4", QStringLiteral("导出域名"));
  names_ = make_list_box(this, "编辑框1");
  auto* export_group = framed(this, QStringLiteral("导出域名"), names_, export_button);

  auto* top = new QHBoxLayout;
  top->addWidget(list_button);
  top->addWidget(release);
  top->addStretch();

  auto* links = new QHBoxLayout;
  links->addWidget(tick_all_link);
  links->addWidget(invert_link);
  links->addStretch();
  auto* list_side = new QVBoxLayout;
  // list_ comes from the base class, so it exists before this body runs; stretch factor 1 gives it
  // the column's spare height.
  list_side->addWidget(list_, 1);
  list_side->addLayout(links);

  auto* side = new QVBoxLayout;
  side->addWidget(tick_all_button);
  side->addWidget(invert);
  side->addWidget(delete_button);
  side->addWidget(export_group, 1);

  auto* middle = new QHBoxLayout;
  middle->addLayout(list_side, 3);
  middle->addLayout(side, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);

  // The delete button is disabled while the base's deleting_ task is active, so no second deletion
  // can start over the row positions of the first.
  deleting_->disable_while_active({delete_button});
  connect(list_button, &QPushButton::clicked, this, &Dns51ManagerWindow::list_domains);
  connect(release, &QPushButton::clicked, this, &Dns51ManagerWindow::release_51dns_listing);
  connect(tick_all_button, &QPushButton::clicked, this, &Dns51ManagerWindow::tick_all);
  // The link and the button share one slot, and the connect names QPushButton::clicked, so the
  // widget make_link returns must be a QPushButton or derive from one.
  connect(tick_all_link, &QPushButton::clicked, this, &Dns51ManagerWindow::tick_all);
  connect(invert, &QPushButton::clicked, this, &Dns51ManagerWindow::invert_ticks);
  connect(invert_link, &QPushButton::clicked, this, &Dns51ManagerWindow::invert_ticks);
  connect(delete_button, &QPushButton::clicked, this, &Dns51ManagerWindow::delete_ticked_51dns_domains);
  connect(export_button, &QPushButton::clicked, this, &Dns51ManagerWindow::export_51dns_names);
}

void Dns51ManagerWindow::release_51dns_listing() {
  // The listing is let go, not stopped: it goes on to its end.
}

void Dns51ManagerWindow::delete_ticked_51dns_domains() {
  // Each removal that went through takes its row out, so a ticked row now sits as many rows
  // higher as removals went through before it; a failed one keeps its row.
  delete_ticked([list = list_](Bridge& bridge, const Removal& removal, int earlier, bool confirmed) {
    // Example: rows 2, 5 and 7 are ticked, row 2's removal is confirmed and row 5's fails. Row 7
    // then arrives with earlier = 1 and is deleted at row 6. The deletion is posted through the
    // bridge rather than done in the callback.
    if (confirmed) bridge.post([list, row = removal.row - earlier] { list->lv_delete_row(row); });
  });
}

void Dns51ManagerWindow::export_51dns_names() {
  // An empty joined text appends nothing, so an empty list leaves the export box as it was; each
  // press that has names appends them again.
  const Text text = join_lines(names(false));
  if (!text.empty()) append_text(names_, text);
}

}  // namespace tessaly
