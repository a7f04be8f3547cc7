#pragma once
// How an irregular series moves from one key to the next.

#include <cstdint>
#include <string_view>

namespace pavilion::data {

enum class InterpolationKind : std::int32_t {
  Constant = 0,
  Linear = 1,
  SinusoidalEase = 2,
  PowerEase = 3,
  PowerHalfEase = 4,
  ExponentialEase = 5,
  CircularEase = 6,
};

struct Interpolation {
  InterpolationKind kind = InterpolationKind::Constant;
  // The exponent of the power eases.
  double parameter = 2.0;
};

// A key of an irregular channel: time in ms, value, and the phase of the
// segment that ends at this key at which it starts (0: a whole segment).
struct Key {
  double time = 0.0;
  double value = 0.0;
  double phase = 0.0;
};

// "constant", "linear", "sinusoidal_ease", "power_ease", "power_half_ease",
// "exponential_ease", "circular_ease".
std::string_view interpolationName(InterpolationKind kind);
// The kind of a name; "sinusoidal" and "cosine" are the sinusoidal ease,
// and any unknown name is constant. `known` tells which it was.
InterpolationKind interpolationKind(std::string_view name, bool* known = nullptr);
// The power eases write their parameter into files.
bool hasParameter(InterpolationKind kind);

// The value at time x between keys k0 and k1 (k0.time ≤ x ≤ k1.time). The
// position s runs from k0's phase to k1's phase (0 read as 1) over the
// segment; partial segments of the eases are rescaled to run exactly from
// k0's value to k1's value. Never divides by zero: a segment of no length
// stays at its start, and a rescaling that would divide by zero is left out.
double interpolate(const Interpolation& function, const Key& k0, const Key& k1, double x);

}  // namespace pavilion::data
