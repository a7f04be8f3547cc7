// The lag interpolator's cutoff guard: a cutoff above half the rate is
// lowered to it, with the warning in the log and nothing on the process's
// standard streams.
#include "filters/dsp/lag_interpolator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"

namespace pavilion::filters::dsp {
namespace {

TEST(LagInterpolator, ACutoffAboveHalfTheRateIsLoweredWithAWarning) {
  const std::vector<double> times{0.01, 0.0125, 0.02};
  const std::vector<double> samples{0, 1,  0, -1, 0, 1,  0, -1, 0, 1,  0, -1, 0, 1,
                                    0, -1, 0, 1,  0, -1, 0, 1,  0, -1, 0, 1,  0, -1,
                                    0, 1,  0, -1, 0, 1,  0, -1, 0, 1,  0, -1};
  const LagInterpolator lowered = [&] {
    test::QuietRun run;
    LagInterpolator built(times, static_cast<int>(samples.size()), 1000.0, 700.0, 4);
    EXPECT_EQ(run.messages(),
              std::vector<std::string>{"WARNING: The filter cutoff must be lower than the Nyquist "
                                       "frequency.  Correcting specified value (700) to 500"});
    EXPECT_EQ(run.standardOutput(), "");
    EXPECT_EQ(run.standardError(), "");
    return built;
  }();
  const LagInterpolator atNyquist(times, static_cast<int>(samples.size()), 1000.0, 500.0, 4);
  std::vector<double> a(times.size()), b(times.size());
  lowered.resample(samples.data(), a.data());
  atNyquist.resample(samples.data(), b.data());
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace pavilion::filters::dsp
