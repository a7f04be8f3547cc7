// Appending to the circular series, seeking it and reading it allocate
// nothing: the player does this on every host frame (writing the samples
// into its rig is the player's allocation test).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/circular_time_series.h"
#include "support/malloc_counter.h"

namespace pavilion::data {
namespace {

TEST(CircularAllocation, AppendSeekAndReadAllocateNothing) {
  if (!test::kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  std::vector<std::string> names;
  for (int c = 0; c < 60; ++c) names.push_back("c" + std::to_string(c));
  CircularTimeSeries series(names, 50, 100.0);
  std::vector<double> frame(names.size(), 0.0);
  double sum = 0.0;

  const long allocations = test::countMallocs([&] {
    for (int step = 0; step < 500; ++step) {
      for (std::size_t c = 0; c < frame.size(); ++c) frame[c] = 0.001 * (step + static_cast<int>(c));
      // Every tenth frame follows two lost ones; the circle wraps ten times.
      series.appendFrame(frame, step % 10 == 9 ? 2 : 0);
      series.setTime(series.duration() - 55.0);
      for (std::size_t c = 0; c < names.size(); ++c) sum += series.sample(c);
    }
    series.reset();
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_GT(sum, 0.0);
}

}  // namespace
}  // namespace pavilion::data
