#pragma once
// The one way a window shows a Progress: a bar counts in items or in whole percents, a percent
// label reads "p%". Workers show it through their bridge; the window thread shows it at once.
#include <QString>

#include "core/jobs/progress.h"

class QProgressBar;

namespace tessaly {

class Bridge;

// How a bar counts.
enum class BarScale {
  Done,        // range 0 to the total, position the items done
  ItemNumber,  // range 1 to the total, position the number of the item reached
  Percent,     // range 0 to 100, position the whole percentage done
};

// What a bar shows for a Progress. A total of 0 still gives a range of one step, so an empty
// run shows an empty bar, not a busy indicator.
struct BarState {
  int minimum = 0;
  int maximum = 0;
  int value = 0;
  bool operator==(const BarState&) const = default;
};
BarState bar_state(const Progress& progress, BarScale scale);

// On the window thread: the bar shows `progress` (its range is set only when it changes).
void show_progress(QProgressBar* bar, const Progress& progress, BarScale scale = BarScale::Done);

// The text of a percent label: the whole percentage and "%".
QString percent_text(const Progress& progress);

// On a worker: a report that shows each Progress on the bar through the bridge, writing the
// range only when it changes and the position only when it moves.
ProgressReport bar_progress(Bridge& bridge, QProgressBar* bar, BarScale scale = BarScale::Done);

}  // namespace tessaly
