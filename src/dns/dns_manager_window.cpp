/*
 * Implements the shared domain-manager base. Listings and deletions each run on their own
 * WorkerTask, call the console on the worker, and reach the window through the bridge. A deletion
 * first copies the ticked rows and then hands their IDs to delete_domains. The subclass's
 * ShowRemoval decides what each answer does to the window. The ticking helpers replace every row's
 * check state in one model call.
 */
#include "dns/dns_manager_window.h"

#include "dns/dns_console.h"
#include "gui/bridge.h"
#include "gui/controls.h"
#include "gui/gbk_qt.h"
#include "gui/hooks.h"
#include "gui/report_list.h"
#include "gui/worker_task.h"

namespace tessaly {
namespace {

// Appends all rows in one call using each row's first cell (empty for an empty row), then fills
// the other columns from the index that call returned; with first = 7 and two rows, the cells of
// rows 7 and 8 are written.
void append_rows(ReportList* list, const DomainRows& rows) {
  std::vector<std::string> first_cells;
  first_cells.reserve(rows.size());
  for (const TextList& cells : rows) first_cells.push_back(cells.empty() ? Text() : cells.front());
  int first = list->lv_append_rows(first_cells);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t c = 1; c < rows[i].size(); ++c)
      list->lv_set_cell(first + static_cast<int>(i), static_cast<int>(c), rows[i][c]);
}

}  // namespace

DnsManagerWindow::DnsManagerWindow(DnsManagerSetup setup, QWidget* parent)
    : ToolWindow(setup.window, parent), setup_(std::move(setup)) {
  list_ = make_report_list(this, "超级列表框1", setup_.columns);
  listing_ = new WorkerTask(this);
  deleting_ = new WorkerTask(this);
}

void DnsManagerWindow::list_domains() {
  listing_->start([console = setup_.console, list = list_, listed = setup_.listed](Bridge& bridge) {
    ItemOutcome outcome = console->list_domains(bridge.job(), [&bridge, list](DomainRows rows) {
      // Each batch is posted to the window thread as it arrives, so the list grows while the
      // listing is still running.
      bridge.post([list, rows = std::move(rows)] { append_rows(list, rows); });
    });
    // A listing that brought no answer says so, never that it is complete.
    if (outcome == ItemOutcome::Failed || outcome == ItemOutcome::RateLimited)
      bridge.message_box(
          QStringLiteral("获取域名失败（") + from_gbk(failure_text(outcome)) + QStringLiteral("）"),
          kIconError);
    else if (!listed.isEmpty())
      bridge.message_box(listed);
  });
}

void DnsManagerWindow::tick_all() {
  // One true per row present now; rows appended later start out as the model leaves them.
  list_->report_model()->set_all_checked(std::vector<bool>(static_cast<size_t>(list_->lv_row_count()), true));
}

void DnsManagerWindow::invert_ticks() {
  std::vector<bool> flipped(static_cast<size_t>(list_->lv_row_count()));
  // Every state is read before any is written, so the flip uses the ticks as they were.
  for (size_t r = 0; r < flipped.size(); ++r) flipped[r] = !list_->lv_is_checked(static_cast<int>(r));
  list_->report_model()->set_all_checked(flipped);
}

void DnsManagerWindow::delete_ticked(ShowRemoval show_removal) {
  if (!setup_.deletion_notice.isEmpty()) message_box(setup_.deletion_notice);
  // The targets are taken now: what the user ticked is what goes, whatever the list does meanwhile.
  std::vector<Removal> removals;
  for (int r = 0; r < list_->lv_row_count(); ++r)
    if (list_->lv_is_checked(r))
      removals.push_back(
          {r, list_->lv_get_cell(r, setup_.id_column), list_->lv_get_cell(r, setup_.name_column)});
  // With nothing ticked no worker starts, but the deleted message is still shown.
  if (removals.empty()) {
    if (!setup_.deleted.isEmpty()) message_box(setup_.deleted);
    return;
  }
  // The removals run off the window thread; the button waits for them to end.
  deleting_->start([console = setup_.console, removals = std::move(removals),
                    show_removal = std::move(show_removal), pause_ms = setup_.deletion_pause_ms,
                    deleted = setup_.deleted](Bridge& bridge) {
    TextList ids;
    // The IDs keep the order of removals, so the index j reported by delete_domains picks the
    // matching Removal.
    for (const Removal& removal : removals) ids.push_back(removal.id);
    const int failed = delete_domains(bridge.job(), *console, ids, pause_ms,
                                      [&](size_t j, int confirmed_before, bool confirmed) {
                                        // show_removal receives the row number and name taken at
                                        // the start, even if the list has changed since.
                                        show_removal(bridge, removals[j], confirmed_before, confirmed);
                                      });
    // Any unconfirmed removal replaces the success message with a count; two failures out of five
    // show 2.
    if (failed > 0)
      bridge.message_box(QStringLiteral("删除完毕，其中%1个删除失败").arg(failed), kIconError);
    else if (!deleted.isEmpty())
      bridge.message_box(deleted);
  });
}

TextList DnsManagerWindow::names(bool ticked_only) const {
  TextList names;
  for (int r = 0; r < list_->lv_row_count(); ++r)
    if (!ticked_only || list_->lv_is_checked(r)) names.push_back(list_->lv_get_cell(r, setup_.name_column));
  return names;
}

}  // namespace tessaly
