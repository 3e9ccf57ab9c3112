/*
 * Turns a Progress into a bar's range and position and applies it, either directly on the window
 * thread or through the bridge from a worker. Both paths share bar_state, so a bar reads the same
 * whichever thread drives it. The worker path remembers the last state it sent and crosses the
 * bridge only for changes.
 */
#include "gui/progress_view.h"

#include <QProgressBar>

#include <algorithm>
#include <limits>
#include <optional>

#include "gui/bridge.h"

namespace tessaly {
namespace {

// Saturates at the int limits that QProgressBar takes: a count of 3,000,000,000 shows as
// 2147483647 instead of wrapping.
int clamp_int(long long n) {
  return static_cast<int>(
      std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

BarState bar_state(const Progress& progress, BarScale scale) {
  // A total of 0 or less becomes 1. A 0..0 range would make Qt draw a busy indicator, while 0..1
  // at value 0 draws an empty bar.
  const int total = clamp_int(std::max<long long>(progress.total, 1));
  switch (scale) {
    case BarScale::Done:
      return {0, total, clamp_int(progress.done)};
    case BarScale::ItemNumber:
      // Same position as Done; only the range starts at 1.
      return {1, total, clamp_int(progress.done)};
    case BarScale::Percent:
      break;
  }
  // Percent ignores the total and takes Progress::percent() against a fixed 0..100 range.
  return {0, 100, progress.percent()};
}

void show_progress(QProgressBar* bar, const Progress& progress, BarScale scale) {
  const BarState state = bar_state(progress, scale);
  // setRange runs only when a bound differs, so value-only updates skip it.
  if (bar->minimum() != state.minimum || bar->maximum() != state.maximum)
    bar->setRange(state.minimum, state.maximum);
  bar->setValue(state.value);
}

QString percent_text(const Progress& progress) {
  return QString::number(progress.percent()) + QStringLiteral("%");
}

ProgressReport bar_progress(Bridge& bridge, QProgressBar* bar, BarScale scale) {
  // shown starts empty, so the first report sends both range and value; later reports send only
  // what differs from the last one sent.
  return [&bridge, bar, scale, shown = std::optional<BarState>()](const Progress& progress) mutable {
    const BarState state = bar_state(progress, scale);
    if (!shown || shown->minimum != state.minimum || shown->maximum != state.maximum)
      bridge.set_progress_range(bar, state.minimum, state.maximum);
    if (!shown || shown->value != state.value) bridge.set_progress(bar, state.value);
    shown = state;
  };
}

}  // namespace tessaly
