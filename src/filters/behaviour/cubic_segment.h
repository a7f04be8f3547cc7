#pragma once
// The arithmetic of the cubic segments that shape generated muscle curves:
// y(t) = a3 t^3 + a2 t^2 + a1 t + a0, t counted in 10 ms frames from the
// segment's first frame.

#include <cstddef>
#include <span>
#include <vector>

namespace pavilion::filters::behaviour {

struct CubicSegment {
  double a3 = 0.0;
  double a2 = 0.0;
  double a1 = 0.0;
  double a0 = 0.0;

  // The value and the slope at t, from the polynomial itself (also past the
  // end of any power table).
  double at(double t) const { return ((a3 * t + a2) * t + a1) * t + a0; }
  double slopeAt(double t) const { return (3.0 * a3 * t + 2.0 * a2) * t + a1; }
};

// The Hermite cubic with y(0) = y0, y'(0) = g0, y(n) = y1, y'(n) = g1;
// coefficients below 1e-16 in magnitude become exactly 0. Throws
// std::runtime_error for n < 1 or when the coefficients are not finite.
CubicSegment cubic_coefficients(double y0, double y1, double g0, double g1, int n);

// The slope at the end of a raised-cosine ease from y0 to y1 whose phase runs
// from 0 to `phase` over n frames: 0 for a phase of pi (a fully eased
// arrival). Throws for n < 1 or n > max_frames ("Illegal duration for line
// segment") and for a phase above pi ("End phase must be between 0 and pi").
double end_gradient(double y0, double y1, double phase, int n, int maxFrames);

// t, t^2 and t^3 for t = 0 .. size - 1, to write segments with.
class PowerTables {
 public:
  explicit PowerTables(int size);

  int size() const { return static_cast<int>(t1_.size()); }
  // row[t] = the cubic at t for t = 0 .. n - 1; throws when n is negative,
  // beyond the tables or beyond the row.
  void write(const CubicSegment& cubic, std::span<double> row, int n) const;

 private:
  std::vector<double> t1_;
  std::vector<double> t2_;
  std::vector<double> t3_;
};

// The last t in [0, n) with f(t) >= 0, for f that changes sign at most once
// from non-negative to negative: -1 when f(0) < 0, n - 1 when f(n - 1) >= 0,
// otherwise found by bisection (at most 99 halvings, -1 when they do not
// settle).
template <class F>
int find_last_nonnegative(F&& f, int n) {
  if (n < 1 || f(0) < 0.0) return -1;
  if (f(n - 1) >= 0.0) return n - 1;
  int lo = 0;
  int hi = n - 1;
  for (int iteration = 0; iteration < 100; ++iteration) {
    const int mid = static_cast<int>((static_cast<double>(lo) + hi) * 0.5);
    if (mid == lo) return lo;
    if (f(mid) >= 0.0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return -1;
}

// For a monotone cubic that starts on the near side of zero, the number of
// frames (within n) before it crosses zero; -1 when the cubic is not
// monotone or starts on the far side.
int zero_crossing_length(const CubicSegment& cubic, int n);

}  // namespace pavilion::filters::behaviour
