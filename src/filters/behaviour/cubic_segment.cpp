/*
 * Fits, samples and measures cubic segments. An end slope from end_gradient can serve as g0 or g1
 * of cubic_coefficients, whose result PowerTables::write evaluates frame by frame from precomputed
 * powers. Bad durations, phases and sizes throw, whereas zero_crossing_length answers -1 when it
 * has no count to give.
 */
#include "filters/behaviour/cubic_segment.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pavilion::filters::behaviour {

namespace {

constexpr double kTiny = 1e-16;

// A NaN fails the comparison and passes through unchanged, so the finiteness check in
// cubic_coefficients still catches it.
double flushed(double value) { return std::abs(value) < kTiny ? 0.0 : value; }

}  // namespace

CubicSegment cubic_coefficients(double y0, double y1, double g0, double g1, int n) {
  if (n < 1) throw std::runtime_error("Unexpected error occurred while determining constraints for cubic spline");
  const double frames = n;
  const double cube = static_cast<double>(std::pow(static_cast<float>(n), 3.0f));
  // Widened before multiplying, because n * n overflows a 32-bit int above 46340.
  const double square = static_cast<double>(static_cast<long long>(n) * n);
  CubicSegment cubic;
  cubic.a3 = flushed(((g0 + g1) * frames - 2.0 * (y1 - y0)) / cube);
  cubic.a2 = flushed((3.0 * (y1 - y0) - (2.0 * g0 + g1) * frames) / square);
  cubic.a1 = flushed(g0);
  cubic.a0 = flushed(y0);
  if (!std::isfinite(cubic.a3) || !std::isfinite(cubic.a2) || !std::isfinite(cubic.a1) || !std::isfinite(cubic.a0)) {
    throw std::runtime_error("Unexpected error while generating parameters for cubic spline");
  }
  return cubic;
}

double end_gradient(double y0, double y1, double phase, int n, int maxFrames) {
  if (n < 1 || n > maxFrames) throw std::runtime_error("Illegal duration for line segment");
  // Negated so that a NaN phase throws too.
  if (!(phase <= std::numbers::pi)) throw std::runtime_error("End phase must be between 0 and pi");
  // The derivative at t = n of y0 + (y1 - y0) / 2 * (1 - cos(phase * t / n)); from 0 to 1 over 10
  // frames with phase pi/2 it is about 0.0785.
  return std::sin(phase) * (phase / n) * ((y1 - y0) / 2.0);
}

PowerTables::PowerTables(int size) {
  const auto count = static_cast<std::size_t>(size > 0 ? size : 0);
  t1_.resize(count);
  t2_.resize(count);
  t3_.resize(count);
  for (std::size_t t = 0; t < count; ++t) {
    const double x = static_cast<double>(t);
    t1_[t] = x;
    t2_[t] = x * x;
    t3_[t] = x * x * x;
  }
}

void PowerTables::write(const CubicSegment& cubic, std::span<double> row, int n) const {
  if (n < 0 || n > size() || static_cast<std::size_t>(n) > row.size()) {
    throw std::runtime_error("Unexpected error while writing the spline segment to the buffer");
  }
  for (int t = 0; t < n; ++t) {
    const auto i = static_cast<std::size_t>(t);
    row[i] = cubic.a3 * t3_[i] + cubic.a2 * t2_[i] + cubic.a1 * t1_[i] + cubic.a0;
  }
}

int zero_crossing_length(const CubicSegment& cubic, int n) {
  // A quarter of the slope's discriminant: when positive, the cubic has two turning points and is
  // refused, even if they lie outside the n frames.
  if (cubic.a2 * cubic.a2 - 3.0 * cubic.a3 * cubic.a1 > kTiny) return -1;
  const bool rising = cubic.a1 > kTiny || (std::abs(cubic.a1) < kTiny && cubic.a2 > kTiny);
  if (rising) {
    if (cubic.a0 > 0.0) return -1;
    // The helper looks for a change from non-negative to negative, so a rising cubic is negated.
    // For y = t - 2.5 and n = 10 the last index before the crossing is 2, giving 3 frames; without
    // a crossing the result is n.
    return find_last_nonnegative([&](int t) { return -cubic.at(t); }, n) + 1;
  }
  if (cubic.a0 < 0.0) return -1;
  return find_last_nonnegative([&](int t) { return cubic.at(t); }, n) + 1;
}

}  // namespace pavilion::filters::behaviour
