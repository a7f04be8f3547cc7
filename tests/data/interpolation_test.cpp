// The interpolation kinds of irregular series: names and values over whole
// and partial segments.

#include "data/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "data/irregular_time_series.h"

namespace pavilion {
namespace {

using Kind = data::InterpolationKind;

// Three spellings lead to SinusoidalEase, so the lookup is many to one, and a name cannot be
// expected to survive the trip to a kind and back. The comparison heeds case: "Linear" is unknown
// although "linear" is a kind. An unknown name comes back as Constant, which is a valid kind too,
// so a caller needs the flag to tell the two apart.
TEST(Interpolation, NamesAndKinds) {
  struct Case {
    const char* name;
    Kind kind;
    bool known;
  };
  const Case cases[] = {
      {"constant", Kind::Constant, true},
      {"linear", Kind::Linear, true},
      {"sinusoidal_ease", Kind::SinusoidalEase, true},
      {"sinusoidal", Kind::SinusoidalEase, true},
      {"cosine", Kind::SinusoidalEase, true},
      {"power_ease", Kind::PowerEase, true},
      {"power_half_ease", Kind::PowerHalfEase, true},
      {"exponential_ease", Kind::ExponentialEase, true},
      {"circular_ease", Kind::CircularEase, true},
      {"Linear", Kind::Constant, false},
      {"bounce", Kind::Constant, false},
      {"", Kind::Constant, false},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of the expected answer, so the check below fails if the
    // lookup leaves it unwritten.
    bool known = !c.known;
    EXPECT_EQ(data::interpolationKind(c.name, &known), c.kind) << c.name;
    EXPECT_EQ(known, c.known) << c.name;
  }
  // The reverse direction holds for the seven kinds with the numbers 0 to 6. A kind with a higher
  // number is not reached until this bound is raised.
  for (int k = 0; k <= 6; ++k) {
    const auto kind = static_cast<Kind>(k);
    EXPECT_EQ(data::interpolationKind(data::interpolationName(kind)), kind);
  }
  EXPECT_TRUE(data::hasParameter(Kind::PowerEase));
  EXPECT_TRUE(data::hasParameter(Kind::PowerHalfEase));
  EXPECT_FALSE(data::hasParameter(Kind::SinusoidalEase));
}

// The keys are written as time, value, phase, and x is a time, not a position. A phase of 0 in k1
// stands for the end of the curve: phases .5 and 0 cover s = .5 to 1.
struct SegmentCase {
  const char* what;
  data::Interpolation function;
  data::Key k0;
  data::Key k1;
  double x;
  double expected;
};

// Keys (0, 0) and (100, 10) unless stated; s is the position in the segment.
const SegmentCase kSegments[] = {
    {"constant takes the next key", {Kind::Constant, 2}, {0, 0, 0}, {100, 10, 0}, 25, 10.0},
    {"linear", {Kind::Linear, 2}, {0, 0, 0}, {100, 10, 0}, 25, 2.5},
    {"sinusoidal s=.25", {Kind::SinusoidalEase, 2}, {0, 0, 0}, {100, 10, 0}, 25, 1.4644660940672622},
    {"sinusoidal s=.75", {Kind::SinusoidalEase, 2}, {0, 0, 0}, {100, 10, 0}, 75, 8.535533905932738},
    {"power n=3 s=.25", {Kind::PowerEase, 3}, {0, 0, 0}, {100, 10, 0}, 25, 0.625},
    {"power n=3 s=.75", {Kind::PowerEase, 3}, {0, 0, 0}, {100, 10, 0}, 75, 9.375},
    {"power half rising", {Kind::PowerHalfEase, 2}, {0, 0, 0}, {100, 10, 0}, 25, 4.375},
    {"power half falling", {Kind::PowerHalfEase, 2}, {0, 10, 0}, {100, 0, 0}, 75, 4.375},
    {"exponential s=.25", {Kind::ExponentialEase, 2}, {0, 0, 0}, {100, 10, 0}, 25, 0.15625},
    {"exponential s=.75", {Kind::ExponentialEase, 2}, {0, 0, 0}, {100, 10, 0}, 75, 9.84375},
    {"circular s=.25", {Kind::CircularEase, 2}, {0, 0, 0}, {100, 10, 0}, 25, 0.6698729810778069},
    {"circular s=.75", {Kind::CircularEase, 2}, {0, 0, 0}, {100, 10, 0}, 75, 9.330127018922193},
    // Phases: the segment covers s = .5 … 1.
    {"linear from phase .5", {Kind::Linear, 2}, {0, 0, 0.5}, {100, 10, 0}, 50, 7.5},
    {"sinusoidal partial", {Kind::SinusoidalEase, 2}, {0, 0, 0.5}, {100, 10, 0}, 50, 7.0710678118654755},
    {"sinusoidal partial start", {Kind::SinusoidalEase, 2}, {0, 0, 0.5}, {100, 10, 0}, 0, 0.0},
    {"sinusoidal partial end", {Kind::SinusoidalEase, 2}, {0, 0, 0.5}, {100, 10, 0}, 100, 10.0},
    {"power half partial rising", {Kind::PowerHalfEase, 2}, {0, 0, 0.5}, {100, 10, 0}, 50, 7.5},
    {"power half partial falling", {Kind::PowerHalfEase, 2}, {0, 10, 0.5}, {100, 0, 0}, 50, 5.833333333333333},
    {"power half partial falling end", {Kind::PowerHalfEase, 2}, {0, 10, 0.5}, {100, 0, 0}, 100, 0.0},
    // A segment of no length stays at its start phase.
    {"no length", {Kind::Linear, 2}, {50, 0, 0.25}, {50, 10, 0}, 50, 2.5},
};

// Linear reads the curve as it is: from phase .5, x = 50 gives s = .75 and 7.5. The sinusoidal and
// half power kinds rescale a partial curve to reach both key values. For the half power falling
// from 10, s = .75 gives (1 - .5625) / (1 - .25) = .5833, hence 5.8333.
TEST(Interpolation, SegmentValues) {
  for (const SegmentCase& c : kSegments) {
    EXPECT_NEAR(data::interpolate(c.function, c.k0, c.k1, c.x), c.expected, 1e-12) << c.what;
  }
}

TEST(Interpolation, RescalingsThatWouldDivideByZeroAreLeftOut) {
  // Both keys at phase .5: cos(π·p0) − cos(π·p1) and the power spans are 0.
  const data::Key k0{0, 0, 0.5};
  // With equal phases at both keys the segment covers no part of the curve, so its span cannot
  // serve as a divisor.
  const data::Key k1{100, 10, 0.5};
  for (Kind kind : {Kind::SinusoidalEase, Kind::PowerHalfEase}) {
    const double v = data::interpolate({kind, 2}, k0, k1, 50);
    EXPECT_TRUE(std::isfinite(v)) << static_cast<int>(kind);
  }
  // Here the value falls, and with parameter 0 both ends raise to 1, so the span would be 0 even
  // with different phases.
  EXPECT_TRUE(std::isfinite(data::interpolate({Kind::PowerHalfEase, 0}, {0, 10, 0.5}, {100, 0, 0.5}, 50)));
}

TEST(Interpolation, ThroughAnIrregularChannel) {
  data::IrregularTimeSeries series({"linear", "constant"});
  // The channel names are mere labels; this call makes channel 0 linear. Channel 1 keeps the
  // default, constant, and so yields the next key's 10 at time 25.
  series.setInterpolation(0, {Kind::Linear, 2});
  for (std::size_t c = 0; c < 2; ++c) {
    series.addKey(c, 0, 0);
    series.addKey(c, 100, 10);
  }
  series.setTime(25);
  EXPECT_DOUBLE_EQ(series.sample(0), 2.5);
  EXPECT_DOUBLE_EQ(series.sample(1), 10.0);
}

}  // namespace
}  // namespace pavilion
