// Window statistics of a regular series.

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/regular_time_series.h"

namespace pavilion::data {

// Rounds the window inwards and includes both ends: at 100 Hz, 15 to 42 ms becomes 1.5 to 4.2,
// hence samples 2 to 4.
bool RegularTimeSeries::windowRange(double t0, double t1, std::int32_t& first, std::int32_t& last) const {
  // The computed value must stay the first argument: std::max and std::min return it when it is
  // NaN, and the test below then refuses it.
  const double lowest = std::max(std::ceil(t0 * sampleRate_ / 1000.0), 0.0);
  // For an empty series this is at most -1, below any lowest, so the window is empty.
  const double highest = std::min(std::floor(t1 * sampleRate_ / 1000.0), length() - 1.0);
  // Also false when either end is not a number.
  if (!(lowest <= highest)) return false;
  // Clamping was done in double, so even huge times fit the casts.
  first = static_cast<std::int32_t>(lowest);
  last = static_cast<std::int32_t>(highest);
  return true;
}

double RegularTimeSeries::mean(std::size_t channel, double t0, double t1, bool skipZeros) const {
  std::int32_t first = 0;
  std::int32_t last = -1;
  if (!windowRange(t0, t1, first, last)) return 0.0;
  double sum = 0.0;
  std::int64_t counted = 0;
  for (std::int32_t i = first; i <= last; ++i) {
    const double v = value(channel, i);
    if (skipZeros && v == 0.0) continue;
    sum += v;
    ++counted;
  }
  return counted > 0 ? sum / static_cast<double>(counted) : 0.0;
}

double RegularTimeSeries::maximum(std::size_t channel, double t0, double t1) const {
  // lowest() is the most negative double; min() would be the smallest positive normal one and hide
  // negative samples.
  return extreme(channel, t0, t1, std::numeric_limits<double>::lowest(), [](double a, double b) { return a > b; });
}

double RegularTimeSeries::minimum(std::size_t channel, double t0, double t1) const {
  return extreme(channel, t0, t1, std::numeric_limits<double>::max(), [](double a, double b) { return a < b; });
}

double RegularTimeSeries::extreme(std::size_t channel, double t0, double t1, double start,
                                  bool (*beyond)(double, double)) const {
  double result = start;
  std::int32_t first = 0;
  std::int32_t last = -1;
  if (windowRange(t0, t1, first, last)) {
    for (std::int32_t i = first; i <= last; ++i) {
      const double v = value(channel, i);
      // NaN samples never replace the result, since comparisons with NaN are false.
      if (beyond(v, result)) result = v;
    }
  }
  return result;
}

}  // namespace pavilion::data
