/*
 * Computes the value between two keys along a chosen easing curve, and maps curve kinds to and
 * from their names. interpolate() turns the time into a phase s that runs from the first key's
 * phase to the second's, then passes the start value, the difference and s to the curve's helper.
 */
#include "data/interpolation.h"

#include <array>
#include <cmath>

namespace pavilion::data {

namespace {

constexpr double kPi = 3.141592653589793;

// The order must follow the values of InterpolationKind, since both conversions cast between index
// and kind.
constexpr std::array<std::string_view, 7> kNames{
    "constant", "linear", "sinusoidal_ease", "power_ease", "power_half_ease", "exponential_ease", "circular_ease",
};

double sinusoidal(double y0, double d, double s, double p0, double p1) {
  if (p0 != 0.0 || p1 != 1.0) {
    const double span = std::cos(kPi * p0) - std::cos(kPi * p1);
    if (span != 0.0) {
      // Stretches the curve so that the part between p0 and p1 still spans both key values. From 0
      // to 10 with phases 0 and 0.5, d becomes 20 and s = 0.5 gives 10.
      d = 2.0 * d / span;
      y0 += (std::cos(kPi * p0) - 1.0) * d / 2.0;
    }
  }
  return y0 - (std::cos(kPi * s) - 1.0) * d / 2.0;
}

double powerEase(double y0, double d, double s, double n) {
  // Both halves meet at y0 + d / 2 when s is 0.5.
  if (s < 0.5) return y0 + std::pow(2.0, n - 1.0) * d * std::pow(s, n);
  return y0 + d - std::pow(2.0, n - 1.0) * d * std::pow(1.0 - s, n);
}

double powerHalfEase(double y0, double d, double s, double p0, double p1, double n) {
  const bool partial = p0 != 0.0 || p1 != 1.0;
  // Rising and falling segments mirror each other, staying near the higher value: with n = 2 and s
  // = 0.5, going from 0 to 10 and from 10 to 0 both give 7.5.
  if (d > 0.0) {
    if (partial) {
      const double span = std::pow(1.0 - p0, n) - std::pow(1.0 - p1, n);
      if (span != 0.0) {
        // With n = 2, phases 0.5 to 1 and a rise from 0 to 1, span is 0.25, d becomes 4 and y0
        // becomes -3, so s = 0.5 gives 0 and s = 1 gives 1.
        d /= span;
        y0 -= (1.0 - std::pow(1.0 - p0, n)) * d;
      }
    }
    return y0 + (1.0 - std::pow(1.0 - s, n)) * d;
  }
  if (partial) {
    const double span = std::pow(p1, n) - std::pow(p0, n);
    if (span != 0.0) {
      d /= span;
      y0 -= std::pow(p0, n) * d;
    }
  }
  return y0 + std::pow(s, n) * d;
}

double exponentialEase(double y0, double d, double s) {
  if (s < 0.5) return y0 + std::pow(2.0, 10.0 * (2.0 * s - 1.0)) * d / 2.0;
  return y0 + (2.0 - std::pow(2.0, -10.0 * (2.0 * s - 1.0))) * d / 2.0;
}

double circularEase(double y0, double d, double s) {
  if (s < 0.5) return y0 - (std::sqrt(1.0 - (2.0 * s) * (2.0 * s)) - 1.0) * d / 2.0;
  return y0 + (std::sqrt(1.0 - (2.0 * s - 2.0) * (2.0 * s - 2.0)) + 1.0) * d / 2.0;
}

}  // namespace

std::string_view interpolationName(InterpolationKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // A value outside the table is named "constant".
  return index < kNames.size() ? kNames[index] : kNames[0];
}

InterpolationKind interpolationKind(std::string_view name, bool* known) {
  if (known != nullptr) *known = true;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (name == kNames[i]) return static_cast<InterpolationKind>(i);
  }
  if (name == "sinusoidal" || name == "cosine") return InterpolationKind::SinusoidalEase;
  if (known != nullptr) *known = false;
  return InterpolationKind::Constant;
}

bool hasParameter(InterpolationKind kind) {
  return kind == InterpolationKind::PowerEase || kind == InterpolationKind::PowerHalfEase;
}

double interpolate(const Interpolation& function, const Key& k0, const Key& k1, double x) {
  const double p0 = k0.phase;
  // An end phase of 0 counts as 1, so keys with both phases 0 use the whole curve.
  const double p1 = k1.phase == 0.0 ? 1.0 : k1.phase;
  const double length = k1.time - k0.time;
  // Keys at the same time would divide by zero, so s stays at p0. Otherwise, times 100 and 200
  // with phases 0.5 and 1 give s = 0.75 at x = 150.
  const double s = length == 0.0 ? p0 : p0 + (p1 - p0) * (x - k0.time) / length;
  const double y0 = k0.value;
  const double d = k1.value - k0.value;
  switch (function.kind) {
    case InterpolationKind::Constant:
      return k1.value;
    case InterpolationKind::Linear:
      return y0 + s * d;
    case InterpolationKind::SinusoidalEase:
      return sinusoidal(y0, d, s, p0, p1);
    case InterpolationKind::PowerEase:
      return powerEase(y0, d, s, function.parameter);
    case InterpolationKind::PowerHalfEase:
      return powerHalfEase(y0, d, s, p0, p1, function.parameter);
    case InterpolationKind::ExponentialEase:
      return exponentialEase(y0, d, s);
    case InterpolationKind::CircularEase:
      return circularEase(y0, d, s);
  }
  return k1.value;
}

}  // namespace pavilion::data
