#pragma once
// How far a job has come, in one shape for every tool: `done` items of `total` (rows, lines,
// files, chunks, sources). Plain parts report it through a ProgressReport, or through their
// sink's progress(const Progress&); the window side shows it on a bar or a percent label
// (gui/progress_view.h) and the command line on its progress line.
#include <functional>

namespace tessaly {

struct Progress {
  long long done = 0;
  long long total = 0;  // 0: nothing to do (yet)

  // The whole percentage done, rounded down; 0 while the total is 0.
  int percent() const { return total > 0 ? static_cast<int>(done * 100 / total) : 0; }
  bool operator==(const Progress&) const = default;
};

// Told each new Progress of a run, on the thread that made it.
using ProgressReport = std::function<void(const Progress&)>;

// Passes a report on only when its whole percentage has moved on, or when it is the last item
// (done == total) or its total changed: at most a hundred and one reports per total however many
// items there are. Empty when `report` is.
ProgressReport percent_steps(ProgressReport report);

}  // namespace tessaly
