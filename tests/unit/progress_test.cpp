// The one progress shape: its whole percentage, and the filter that keeps a long run's reports
// to one per percent.
#include <gtest/gtest.h>

#include <vector>

#include "core/jobs/progress.h"

namespace tessaly {
namespace {

TEST(Progress, PercentIsRoundedDownAndZeroWithoutATotal) {
  struct Case {
    Progress progress;
    int percent;
  };
  const std::vector<Case> cases = {
      {{0, 0}, 0},
      {{0, 3}, 0},
      {{1, 3}, 33},
      {{2, 3}, 66},
      {{3, 3}, 100},
      {{999, 1000}, 99},
      {{5'000'000'000LL, 10'000'000'000LL}, 50},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.progress.percent(), c.percent) << c.progress.done << "/" << c.progress.total;
}

std::vector<Progress> passed_on(const std::vector<Progress>& reports) {
  std::vector<Progress> out;
  ProgressReport report = percent_steps([&out](const Progress& p) { out.push_back(p); });
  for (const Progress& p : reports) report(p);
  return out;
}

TEST(Progress, PercentStepsPassOnEachNewPercentTheLastItemAndANewTotal) {
  // A thousand items: the first, then each tenth item (a new percent), the last among them.
  std::vector<Progress> items;
  for (long long i = 1; i <= 1000; ++i) items.push_back({i, 1000});
  std::vector<Progress> expected{{1, 1000}};
  for (long long i = 10; i <= 1000; i += 10) expected.push_back({i, 1000});
  EXPECT_EQ(passed_on(items), expected);

  // Few items: every one moves the percentage.
  EXPECT_EQ(passed_on({{1, 3}, {2, 3}, {3, 3}}), (std::vector<Progress>{{1, 3}, {2, 3}, {3, 3}}));
  // A new total, and a fall back to nothing done, are passed on at the same percentage too.
  EXPECT_EQ(passed_on({{5, 10}, {10, 20}, {0, 20}, {0, 0}}),
            (std::vector<Progress>{{5, 10}, {10, 20}, {0, 20}, {0, 0}}));
  // The end is passed on once; a repeat of a report already passed is not.
  EXPECT_EQ(passed_on({{199, 200}, {200, 200}, {200, 200}}), (std::vector<Progress>{{199, 200}, {200, 200}}));
  EXPECT_FALSE(percent_steps({}));
}

}  // namespace
}  // namespace tessaly
