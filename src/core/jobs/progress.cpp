/*
 * Wraps a report in a filter that remembers the last Progress passed on and forwards a new one
 * only when it has moved on.
 */
#include "core/jobs/progress.h"

#include <optional>

namespace tessaly {

ProgressReport percent_steps(ProgressReport report) {
  if (!report) return {};
  return [report = std::move(report), last = std::optional<Progress>()](const Progress& now) mutable {
    // The first report always passes; with a total of 1000, done 10 (1%) passes while done 11 to
    // 19 stay at 1% and are dropped.
    const bool moved = !last || now.total != last->total || now.percent() != last->percent() ||
                       (now.done == now.total && now.done != last->done);
    if (!moved) return;
    last = now;
    report(now);
  };
}

}  // namespace tessaly
