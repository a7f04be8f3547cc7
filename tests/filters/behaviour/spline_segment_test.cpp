// The cubic segments that shape generated muscle curves: the Hermite
// arithmetic, the monotonic segment and its fallback, plateaus, and whole
// plans joined one after another.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "filters/behaviour/cubic_segment.h"
#include "filters/expression_muscle.h"
#include "support/log_capture.h"

namespace pavilion::filters::behaviour {
namespace {

using Muscle = ExpressionGenerator::Muscle;
constexpr double kPi = std::numbers::pi;

std::shared_ptr<const PowerTables> tables(int size = 1000) { return std::make_shared<const PowerTables>(size); }

rig::MuscleModel model(double duration, double stiffness, double skew, double arc) {
  rig::MuscleModel m;
  m.contractionDuration = duration;
  m.stiffness = stiffness;
  m.skew = skew;
  m.arcDegree = arc;
  return m;
}

Muscle muscle(double arc = 0.0, double min = -1.0, int size = 1000, double skew = 0.3) {
  return Muscle("m", model(400.0, 0.8, skew, arc), min, 1.0, tables(size));
}

std::string runtimeErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(CubicSegment, HermiteExample) {
  const CubicSegment k = cubic_coefficients(0.0, 1.0, 0.0, 0.0, 10);
  EXPECT_NEAR(k.a3, -0.002, 1e-12);
  EXPECT_NEAR(k.a2, 0.03, 1e-12);
  EXPECT_EQ(k.a1, 0.0);
  EXPECT_EQ(k.a0, 0.0);
  std::vector<double> row(10);
  PowerTables(10).write(k, row, 10);
  EXPECT_NEAR(row[9], 0.972, 1e-12);
}

TEST(CubicSegment, MeetsItsBoundaryConditions) {
  struct Case {
    double y0, y1, g0, g1;
    int n;
  };
  const Case cases[] = {{0, 1, 0, 0, 10},   {0.3, -0.7, 0.05, 0, 37}, {1, 1, 0.1, -0.1, 200},
                        {-1, 0, 0, 0.01, 4}, {0.5, 0.2, -0.2, 0, 1},    {0, 0.001, 0, 0, 999}};
  for (const Case& c : cases) {
    const CubicSegment k = cubic_coefficients(c.y0, c.y1, c.g0, c.g1, c.n);
    EXPECT_NEAR(k.at(0), c.y0, 1e-12);
    EXPECT_NEAR(k.slopeAt(0), c.g0, 1e-12);
    // The n^3 of the design is single precision: a few ulps of float.
    EXPECT_NEAR(k.at(c.n), c.y1, 1e-6) << c.n;
    EXPECT_NEAR(k.slopeAt(c.n), c.g1, 1e-6) << c.n;
  }
  EXPECT_EQ(runtimeErrorOf([] { cubic_coefficients(0, 1, 0, 0, 0); }),
            "Unexpected error occurred while determining constraints for cubic spline");
}

TEST(CubicSegment, EndGradient) {
  EXPECT_NEAR(end_gradient(0, 1, kPi, 10, 1000), 0.0, 1e-16);
  EXPECT_NEAR(end_gradient(0, 1, kPi / 2, 10, 1000), (kPi / 2 / 10) * 0.5, 1e-15);
  EXPECT_EQ(runtimeErrorOf([] { end_gradient(0, 1, kPi, 0, 1000); }), "Illegal duration for line segment");
  EXPECT_EQ(runtimeErrorOf([] { end_gradient(0, 1, kPi, 1001, 1000); }), "Illegal duration for line segment");
  EXPECT_EQ(runtimeErrorOf([] { end_gradient(0, 1, 4.0, 10, 1000); }), "End phase must be between 0 and pi");
  EXPECT_EQ(runtimeErrorOf([] { end_gradient(0, 1, std::nan(""), 10, 1000); }),
            "End phase must be between 0 and pi");
}

TEST(CubicSegment, LastNonnegativeAndZeroCrossing) {
  struct Case {
    int zero;  // f(t) = zero - t
    int n;
    int expected;
  };
  for (const Case c : {Case{5, 10, 5}, Case{-1, 10, -1}, Case{20, 10, 9}, Case{0, 10, 0}, Case{999, 1000, 999}}) {
    EXPECT_EQ(find_last_nonnegative([&](int t) { return c.zero - t + 0.0; }, c.n), c.expected) << c.zero;
  }
  // Falls from 1 by 0.15 a frame: last non-negative frame 6, crossing after 7.
  EXPECT_EQ(zero_crossing_length({0, 0, -0.15, 1.0}, 20), 7);
  EXPECT_EQ(zero_crossing_length({0, 0, 0.15, -1.0}, 20), 7);
  // Starts on the far side, or turns back.
  EXPECT_EQ(zero_crossing_length({0, 0, 0.15, 1.0}, 20), -1);
  EXPECT_EQ(zero_crossing_length({0, 1, -1, 1}, 20), -1);
}

// Every monotonic segment stays between its ends and never turns back, also
// when it starts with a slope steeper than the whole move.
TEST(MonotonicSegment, NeverOvershoots) {
  struct Case {
    double y0, y1, g0, phase;
    int n;
  };
  const Case cases[] = {
      {0, 1, 0, kPi, 10},      {0, 1, 0.5, kPi, 10},     {0, 1, 0.9, kPi / 3, 12}, {1, 0, -0.8, kPi, 8},
      {0.2, 0.9, 0.3, kPi, 6}, {-0.5, 0.5, 0.6, kPi, 9}, {0.7, 0.1, 0, kPi / 2, 30}, {1, 0, -2.0, kPi, 20},
      {0, -1, -0.9, kPi, 15},  {0, 1, 0, 0.5, 40},       {0.4, 0.4, 0, kPi, 5},
  };
  const Muscle m = muscle();
  for (const Case& c : cases) {
    std::vector<double> row(static_cast<std::size_t>(c.n));
    testing::internal::CaptureStderr();
    const Muscle::End end = m.monotonic_segment(c.y0, c.y1, c.g0, c.phase, c.n, row);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.y0 << "->" << c.y1;
    const double lo = std::min(c.y0, c.y1) - 1e-9;
    const double hi = std::max(c.y0, c.y1) + 1e-9;
    const double direction = c.y1 >= c.y0 ? 1.0 : -1.0;
    for (std::size_t t = 0; t < row.size(); ++t) {
      EXPECT_GE(row[t], lo) << c.y0 << "->" << c.y1 << " t=" << t;
      EXPECT_LE(row[t], hi) << c.y0 << "->" << c.y1 << " t=" << t;
      if (t > 0) {
        EXPECT_GE(direction * (row[t] - row[t - 1]), -1e-9) << c.y0 << "->" << c.y1 << " t=" << t;
      }
    }
    EXPECT_GE(end.value, lo);
    EXPECT_LE(end.value, hi);
  }
}

TEST(MonotonicSegment, UnchangedWhenAlreadyMonotone) {
  const Muscle m = muscle();
  std::vector<double> row(10);
  std::vector<double> expected(10);
  m.monotonic_segment(0, 1, 0, kPi, 10, row);
  PowerTables(10).write(cubic_coefficients(0, 1, 0, end_gradient(0, 1, kPi, 10, 10), 10), expected, 10);
  EXPECT_EQ(row, expected);
}

TEST(MonotonicSegment, FallsBackToRegularWhenStartingAway) {
  const Muscle m = muscle();
  std::vector<double> row(12);
  std::vector<double> regular(12);
  test::QuietRun run;
  const Muscle::End end = m.monotonic_segment(0, 1, -0.2, kPi, 12, row);
  EXPECT_EQ(run.messages(), std::vector<std::string>{
                                "ExpressionGenerator: An error occurred during the creation of a "
                                "monotonic spline segment. Falling back to regular spline "
                                "segment"});
  EXPECT_EQ(run.standardOutput(), "");
  EXPECT_EQ(run.standardError(), "");
  const Muscle::End expected = m.regular_segment(0, 1, -0.2, kPi, 12, regular);
  EXPECT_EQ(row, regular);
  EXPECT_EQ(end.value, expected.value);
}

// A reshaped segment that fills the power tables exactly: its end value
// comes from the cubic at t = n, one past the tables.
TEST(MonotonicSegment, EndValueAtTheTablesEnd) {
  const Muscle m = muscle(0.0, -1.0, 10);
  std::vector<double> row(10);
  const Muscle::End end = m.monotonic_segment(0, 1, 0.5, kPi, 10, row);
  EXPECT_TRUE(std::isfinite(end.value));
  EXPECT_GT(end.value, row[9] - 1e-12);
  EXPECT_LE(end.value, 1.0 + 1e-12);
}

TEST(PlateauSegment, HoldsOrDrifts) {
  const Muscle m = muscle();
  std::vector<double> row(50, 7.0);
  EXPECT_EQ(m.plateau_segment(0.0, kPi / 2, 50, row, false).value, 0.0);
  EXPECT_EQ(row, std::vector<double>(50, 0.0));
  const Muscle::End held = m.plateau_segment(0.6, kPi, 50, row, false);
  EXPECT_EQ(row, std::vector<double>(50, 0.6));
  EXPECT_EQ(held.value, 0.6);
  EXPECT_EQ(held.gradient, 0.0);
  // A smaller end phase drifts towards rest, starting flat.
  for (const bool negative : {false, true}) {
    const Muscle::End drift = m.plateau_segment(0.6, 0.7 * kPi, 50, row, negative);
    EXPECT_EQ(row[0], 0.6);
    EXPECT_GT(drift.value, 0.0);
    EXPECT_LT(drift.value, 0.6);
    EXPECT_LT(drift.gradient, 0.0);
    for (std::size_t t = 1; t < row.size(); ++t) EXPECT_LE(row[t], row[t - 1] + 1e-12);
  }
  // A muscle that releases at once still drifts by a finite amount.
  const Muscle instant("i", model(0.0, 0.8, 0.0, 0.3), 0.0, 1.0, tables());
  const Muscle::End end = instant.plateau_segment(0.5, 0.7 * kPi, 50, row, false);
  EXPECT_TRUE(std::isfinite(end.value) && std::isfinite(end.gradient));
}

TEST(PlanTransition, ZeroFromRestIsZeros) {
  Muscle m = muscle();
  std::vector<double> row(60, 3.0);
  m.plan_transition(0.0, 20, 30, row);
  for (int t = 0; t < 50; ++t) EXPECT_EQ(row[static_cast<std::size_t>(t)], 0.0);
  EXPECT_EQ(row[50], 3.0);
  EXPECT_EQ(m.currentValue(), 0.0);
}

// Without skew (which slows only moves towards lower values) a negative
// target is the mirror image of the positive one.
TEST(PlanTransition, NegativeTargetMirrorsPositive) {
  for (const double start : {0.0, 0.3, -0.4}) {
    Muscle up = muscle(0.2, -1.0, 1000, 0.0);
    Muscle down = muscle(0.2, -1.0, 1000, 0.0);
    up.setState(start, start > 0 ? -0.01 : 0.0);
    down.setState(-start, start > 0 ? 0.01 : 0.0);
    std::vector<double> a(100);
    std::vector<double> b(100);
    up.plan_transition(0.8, 40, 40, a);
    down.plan_transition(-0.8, 40, 40, b);
    for (std::size_t t = 0; t < 80; ++t) ASSERT_NEAR(a[t], -b[t], 1e-12) << start << " t=" << t;
    EXPECT_NEAR(up.currentValue(), -down.currentValue(), 1e-12);
  }
}

TEST(PlanTransition, Failures) {
  Muscle m = muscle();
  std::vector<double> row(2000);
  EXPECT_EQ(runtimeErrorOf([&] { m.plan_transition(0.5, 900, 200, row); }),
            "The requested segment duration is too large.");
  m.setState(1.0, 0.0);
  EXPECT_EQ(runtimeErrorOf([&] { m.plan_transition(0.0, 4, 10, row); }),
            "The minimum transition duration exceeds the time given");
  EXPECT_EQ(runtimeErrorOf([&] { m.rise_transition(0.0, -1.0, 0.0, 10, 10, row, false); }),
            "Target value must be positive");
  EXPECT_EQ(runtimeErrorOf([&] { m.rise_transition(0.2, 1.0, 0.1, 10, 10, row, false); }),
            "The start gradient for a transition between two nonnegative values must not be positive");
  EXPECT_EQ(runtimeErrorOf([&] { m.relax_transition(0.5, 0.1, 10, 10, row, false); }),
            "Start gradient is expected to be smaller than or equal to 0");
}

// Plans one after another, as the generator makes them: each starts where
// the last ended, no frame jumps, every value stays finite and bounded.
TEST(PlanTransition, ConsecutivePlansJoin) {
  for (const double arc : {0.0, 0.25, 0.6}) {
    Muscle m = muscle(arc);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> target(-1.0, 1.0);
    std::uniform_int_distribution<int> plateau(1, 120);
    std::vector<double> row(1000);
    double previousLast = 0.0;
    double previousSlope = 0.0;
    testing::internal::CaptureStderr();
    for (int plan = 0; plan < 300; ++plan) {
      const double x = plan % 7 == 0 ? 0.0 : target(random);
      const double start = m.currentValue();
      const double slope = m.currentGradient();
      const int n = std::max(4, m.framesFor(x - start, false));
      const int p = plateau(random);
      m.plan_transition(x, n, p, row);
      ASSERT_NEAR(row[0], start, 1e-9) << "plan " << plan;
      if (plan > 0) {
        // One frame on from the previous plan's last frame.
        EXPECT_NEAR(row[0], previousLast + previousSlope, 0.02) << "plan " << plan;
      }
      for (int t = 0; t < n + p; ++t) {
        const double v = row[static_cast<std::size_t>(t)];
        ASSERT_TRUE(std::isfinite(v));
        // A muscle with an arc degree arrives still moving and swings past
        // its target during the plateau; the generator keeps its output
        // within the muscle's limits.
        ASSERT_LE(std::abs(v), 1.0 + 3.0 * arc) << "plan " << plan << " t=" << t;
        if (t > 0) {
          ASSERT_LT(std::abs(v - row[static_cast<std::size_t>(t) - 1]), 0.2) << "plan " << plan;
        }
      }
      previousLast = row[static_cast<std::size_t>(n + p - 1)];
      previousSlope = m.currentValue() - previousLast;
      (void)slope;
    }
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
}  // namespace pavilion::filters::behaviour
