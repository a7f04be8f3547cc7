/*
 * Plans one row of a muscle's curve and keeps its end value and slope for the next plan.
 * plan_transition mirrors negative work to the positive side, hands it to rise_transition or
 * relax_transition, and mirrors the row and end state back. Those two pick frame counts and end
 * phases from the muscle's timing and chain the segment builders, each starting from the End that
 * the previous one reported. The builders are const, so currentValue_ and currentGradient_ change
 * only after a whole plan has succeeded.
 */
#include "filters/expression_muscle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "logging/log.h"
#include "rig/muscles/muscle.h"

namespace pavilion::filters {

namespace {

// Values, slopes and slope products smaller than this count as zero, so rounding noise around a
// flat end does not look like a turn in the wrong direction.
constexpr double kTiny = 1e-16;
constexpr double kPi = std::numbers::pi;

// Frames from milliseconds: 100 frames per second, rounded up.
int framesOf(double ms) {
  // Rounding up keeps a move from being shorter than the muscle's own duration: 101 ms gives 10.1
  // and so 11 frames.
  const double frames = std::ceil(ms * 100.0 / 1000.0);
  // Casting a double outside the int range is undefined, so huge durations stop at 1e9 frames. The
  // negated test also catches NaN, for which every comparison is false.
  if (!(frames < 1e9)) return 1000000000;
  return static_cast<int>(frames);
}

// The offset must lie between 0 and the row's size, since subspan does not check it.
// plan_transition ensures this by testing the total length first.
std::span<double> from(std::span<double> row, int offset) {
  return row.subspan(static_cast<std::size_t>(offset));
}

// The range is half open, and an empty one writes nothing; callers rely on that when no rest
// frames are left.
void fillZeros(std::span<double> row, int begin, int end) {
  for (int t = begin; t < end; ++t) row[static_cast<std::size_t>(t)] = 0.0;
}

// The Hermite cubic with each end slope kept between 0 and three times the
// mean slope of the move, which keeps it monotone and between its ends.
behaviour::CubicSegment limitedHermite(double y0, double y1, double g0, double g1, int n) {
  // With y0 = 0, y1 = 1 and n = 10 the mean slope is 0.1: an end slope of 0.5 is cut to 0.3, 0.25
  // stays, and -0.2 becomes 0. A move of no height gets flat ends, which also avoids dividing by
  // zero.
  const double mean = (y1 - y0) / n;
  const auto limit = [mean](double g) {
    if (mean == 0.0 || g / mean < 0.0) return 0.0;
    return g / mean > 3.0 ? 3.0 * mean : g;
  };
  return behaviour::cubic_coefficients(y0, y1, limit(g0), limit(g1), n);
}

}  // namespace

const char* ExpressionGenerator::Muscle::MonotonicityException::what() const noexcept {
  return "An error occurred during the creation of a monotonic spline segment. Falling back to regular spline "
         "segment";
}

ExpressionGenerator::Muscle::Muscle(const pavilion::rig::Muscle& rigMuscle, std::shared_ptr<const behaviour::PowerTables> tables)
    : Muscle(rigMuscle.name(), rigMuscle, rigMuscle.min(), rigMuscle.max(), std::move(tables)) {}

ExpressionGenerator::Muscle::Muscle(std::string name, const rig::MuscleModel& model, double min, double max,
                                    std::shared_ptr<const behaviour::PowerTables> tables)
    : rig::MuscleModel(model), name_(std::move(name)), min_(min), max_(max), tables_(std::move(tables)) {
  // The test reads the member because the parameter has already been moved from and is null here.
  if (tables_ == nullptr) throw std::invalid_argument("ExpressionGenerator::Muscle: no power tables");
}

ExpressionGenerator::Muscle::~Muscle() = default;

void ExpressionGenerator::Muscle::reset() {
  currentValue_ = 0.0;
  currentGradient_ = 0.0;
}

// An arcDegree of 0 gives exactly pi, the phase also used for descents, and plateau_segment then
// holds its value; 0.25 gives 0.75 pi.
double ExpressionGenerator::Muscle::risePhase() const { return (1.0 - arcDegree) * kPi; }

int ExpressionGenerator::Muscle::framesFor(double displacement, bool reverse) const {
  return framesOf(duration(displacement, reverse, 1.0, 0.0));
}

double ExpressionGenerator::Muscle::reach(double ms, bool direction, bool reverseFlag) const {
  return distance(ms, direction, reverseFlag, 1.0, 0.0);
}

// Nothing here stops the curve from passing y1 or turning back on the way. The reported end
// belongs to t = n, one past the last frame written, which is where frame 0 of the next segment
// lies, so joined segments do not repeat a frame.
ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::regular_segment(double y0, double y1, double g0,
                                                                              double phase, int n,
                                                                              std::span<double> row) const {
  const double g1 = behaviour::end_gradient(y0, y1, phase, n, tables_->size());
  tables_->write(behaviour::cubic_coefficients(y0, y1, g0, g1, n), row, n);
  return {y1, g1};
}

ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::monotonic_segment(double y0, double y1, double g0,
                                                                                double phase, int n,
                                                                                std::span<double> row) const {
  try {
    // fitMonotonic and finishReshaped throw before they write anything, so the fallback starts
    // from an untouched row and the same start state.
    return fitMonotonic(y0, y1, g0, phase, n, row);
  } catch (const MonotonicityException& e) {
    PAV_LOG(Debug) << "ExpressionGenerator: " << e.what();
    return regular_segment(y0, y1, g0, phase, n, row);
  }
}

ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::fitMonotonic(double y0, double y1, double g0,
                                                                            double phase, int n,
                                                                            std::span<double> row) const {
  // A start slope that points away from the target forces a turn, whatever the rest of the curve
  // does. The end slope gets the same test below.
  if ((y1 - y0) * g0 < -kTiny) throw monotonicity_;
  const double g1 = behaviour::end_gradient(y0, y1, phase, n, tables_->size());
  if ((y1 - y0) * g1 < -kTiny) throw monotonicity_;
  const behaviour::CubicSegment k = behaviour::cubic_coefficients(y0, y1, g0, g1, n);
  // With both ends flat the cubic is already monotone. The slope is reported as exactly 0 so that
  // rounding noise is not carried into the next segment.
  if (std::abs(g0) < kTiny && std::abs(g1) < kTiny) {
    tables_->write(k, row, n);
    return {y1, 0.0};
  }
  // Only turns before the last written frame matter; one between n - 1 and n would not show in the
  // row.
  const double last = n - 1;
  if (k.a3 != 0.0 && k.a1 != 0.0) {
    // This is a quarter of the discriminant of the slope 3*a3*t^2 + 2*a2*t + a1. When it is zero
    // or negative the slope never changes sign; otherwise t1 and t2 are where the curve turns.
    const double delta = k.a2 * k.a2 - 3.0 * k.a3 * k.a1;
    if (delta > 0.0) {
      const double root = std::sqrt(delta);
      const double t1 = (-k.a2 - root) / (3.0 * k.a3);
      const double t2 = (root - k.a2) / (3.0 * k.a3);
      if ((t1 > 0.0 && t1 < last) || (t2 > 0.0 && t2 < last)) {
        // The cubic would turn back: keep its start, let its slope just
        // touch zero. The product is >= 0 for slopes pointing the same way.
        const double product = g1 * k.a1;
        // Opposite slopes can get this far when y0 equals y1, because the direction tests above
        // then multiply by zero. The square root below would be NaN.
        if (product < 0.0) throw monotonicity_;
        // This a2 makes the slope touch zero once and still equal g1 at t = n, at the price of
        // missing y1. With a1 = 0.04, g1 = 0.01 and n = 10, the root is 0.02, a2 is -0.006 and a3
        // is 0.0003; the slope is 0 near t = 6.7 and 0.01 at t = 10.
        const double a2 = (k.a1 < 0.0 ? std::sqrt(product) - k.a1 : -k.a1 - std::sqrt(product)) / n;
        const behaviour::CubicSegment reshaped{a2 * a2 / (3.0 * k.a1), a2, k.a1, k.a0};
        return finishReshaped(reshaped, y0, y1, g0, g1, n, row);
      }
    }
  } else if (k.a3 != 0.0 && k.a1 == 0.0) {
    // With a flat start one root of the slope is t = 0, and this is the other one.
    const double tr = -2.0 * k.a2 / (3.0 * k.a3);
    if (tr > 0.0 && tr < last) {
      const double square = static_cast<double>(n) * n;
      // A pure cubic has no turn after its flat start and reaches slope g1 at t = n. It ends at a0
      // + g1 * n / 3, so g1 = 0.03 over 10 frames moves the value by 0.1.
      const behaviour::CubicSegment reshaped{g1 / (3.0 * square), 0.0, 0.0, k.a0};
      return finishReshaped(reshaped, y0, y1, g0, g1, n, row);
    }
  }
  tables_->write(k, row, n);
  return {y1, g1};
}

ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::finishReshaped(const behaviour::CubicSegment& reshaped, double y0,
                                                                              double y1, double g0, double g1, int n,
                                                                              std::span<double> row) const {
  // The end value comes from the cubic itself: t = n lies one past the
  // frames written (and may lie past the power tables).
  const double end = reshaped.at(n);
  // Reshaping divides by a1, so a very small start slope can overflow the coefficients; the
  // regular segment takes over then.
  if (!std::isfinite(end)) throw monotonicity_;
  // A curve towards zero crosses when it ends beyond zero from its start.
  const double side = y1 != 0.0 ? y1 : y0;
  if (side * end < 0.0) {
    // The part up to the crossing is replaced by a limited curve that lands on zero with a flat
    // end, and the remaining frames rest there. A start of 0.5 with target 0 and a computed end of
    // -0.1 comes this way.
    const int g = behaviour::zero_crossing_length(reshaped, n);
    if (g < 1) throw monotonicity_;
    tables_->write(limitedHermite(y0, 0.0, g0, 0.0, g), row, g);
    fillZeros(row, g, n);
    return {0.0, 0.0};
  }
  // For a rise from 0 to 0.8 that would end at 0.9, the product 0.8 * 0.1 is positive. A target of
  // 0 is left out because passing it is the crossing handled above.
  if (y1 != 0.0 && (y1 - y0) * (end - y1) > 0.0) {
    // The reshaped curve would pass its target: arrive at the target
    // instead, with the slopes limited so that the curve stays between its
    // ends.
    const behaviour::CubicSegment arrival = limitedHermite(y0, y1, g0, g1, n);
    tables_->write(arrival, row, n);
    return {y1, arrival.slopeAt(n)};
  }
  tables_->write(reshaped, row, n);
  // The curve may stop short of y1, so the real end is reported and the caller must continue from
  // it, not from the target.
  return {end, g1};
}

ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::plateau_segment(double y, double phase, int n,
                                                                              std::span<double> row,
                                                                              bool negative) const {
  // The sign is tested first because a negative n would turn into a huge size in the cast. Zero
  // frames are allowed.
  if (n < 0 || static_cast<std::size_t>(n) > row.size()) {
    throw std::runtime_error("Unexpected error while writing the spline segment to the buffer");
  }
  if (std::abs(y) < kTiny) {
    fillZeros(row, 0, n);
    return {0.0, 0.0};
  }
  // Neighbouring doubles near pi are about 4.4e-16 apart, so this holds only for exactly kPi. It
  // must come before the formula below, which divides by kPi - phase.
  if (std::abs(phase - kPi) < kTiny) {
    std::fill_n(row.begin(), n, y);
    return {y, 0.0};
  }
  // e: frames to release 80 % of y; a muscle that releases at once counts
  // one frame, so the drift stays finite.
  const int e = std::max(1, framesFor(-0.8 * y, negative));
  const double c = std::cos(phase);
  const double s = std::sin(phase);
  // The drift ends at h with slope l, and a longer plateau sinks further. At phase pi / 2 both
  // leading factors are 1, so with n equal to e the value halves: y = 0.8 and e = 20 give h = 0.4
  // and l of about -0.031.
  const double h = y / (((c + 1.0) / (1.0 - c)) * (phase / (kPi - phase)) * (static_cast<double>(n) / e) + 1.0);
  const double l = s * (phase / e * h) / (c - 1.0);
  // A phase of 0, from an arcDegree of 1, makes 1 - c zero and ends here as NaN.
  if (!std::isfinite(h) || !std::isfinite(l)) {
    throw std::runtime_error("Unexpected error while generating spline parameters");
  }
  tables_->write(behaviour::cubic_coefficients(y, h, 0.0, l, n), row, n);
  return {h, l};
}

ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::rise_transition(double y0, double y1, double g0, int n,
                                                                              int nPlateau, std::span<double> row,
                                                                              bool negative) const {
  // Written as a negation so that NaN is refused too.
  if (!(y1 > 0.0)) throw std::runtime_error("Target value must be positive");
  const double phase = risePhase();
  End end;
  // A start below zero has to pass through zero anyway, so one segment does the whole move, and a
  // positive start slope is accepted in this case only.
  if (y0 < 0.0) {
    end = monotonic_segment(y0, y1, g0, phase, n, row);
  } else if (g0 > 1e-8) {
    throw std::runtime_error("The start gradient for a transition between two nonnegative values must not be positive");
  } else if (n <= 4) {
    end = regular_segment(y0, y1, g0, y0 >= y1 ? kPi : phase, n, row);
  } else {
    // Where the muscle's release from y0 meets its attack into y1.
    const auto meet = [&](int t) {
      // The first term is where a release from y0 would be at frame t; the second is where an
      // attack must be at t to reach y1 in the frames left. While the difference is not negative,
      // there is still time to release.
      return (y0 - reach(10.0 * t, false, negative)) - (y1 - reach(10.0 * (n - t - 1), true, negative));
    };
    const int i = behaviour::find_last_nonnegative(meet, n);
    // Too little release time gives a plain rise, and a release that lasts almost to the end gives
    // a plain descent. For n = 20, i below 2 is the first case, above 17 the second, and 2 to 17
    // splits the move.
    if (i < 0.1 * n) {
      end = regular_segment(y0, y1, g0, phase, n, row);
    } else if (i > 0.9 * n - 1) {
      end = regular_segment(y0, y1, g0, kPi, n, row);
    } else {
      end = riseInTwo(y0, y1, g0, n, i, row, negative);
    }
  }
  // The plateau.
  std::span<double> plateau = from(row, n);
  if (std::abs(end.gradient) < 1e-4) return plateau_segment(end.value, phase, nPlateau, plateau, negative);
  // A plateau entered with a clear slope becomes a symmetric arc that returns to its start value
  // with the slope reversed. A slope of 0.01 over 20 frames peaks 0.05 above it. After a rise, the
  // reversed slope is negative, as the next rise from a nonnegative value requires.
  tables_->write(behaviour::cubic_coefficients(end.value, end.value, end.gradient, -end.gradient, nPlateau), plateau,
                 nPlateau);
  return {end.value, -end.gradient};
}

ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::riseInTwo(double y0, double y1, double g0, int n,
                                                                          int i, std::span<double> row,
                                                                          bool negative) const {
  const auto release = [&](int t) { return y0 - reach(10.0 * t, false, negative); };
  const auto attack = [&](int t) { return y1 - reach(10.0 * (n - t - 1), true, negative); };
  const double r0 = release(i);
  const double r1 = release(i + 1);
  const double p0 = attack(i);
  const double p1 = attack(i + 1);
  const double sr = r1 - r0;
  const double sp = p1 - p0;
  // Where the release and attack tangents meet; parallel tangents have no
  // meeting point and the rise is one regular segment.
  const double x = r0 + (p0 - r0) / (sr - sp) * sr;
  if (!std::isfinite(x)) return regular_segment(y0, y1, g0, risePhase(), n, row);
  if (x >= 0.0) {
    // The dip takes frames 0 to i and the attack the other n - i - 1. The attack starts from the
    // value the dip really reached, which can differ from x after reshaping.
    const End dip = monotonic_segment(y0, x, g0, kPi, i + 1, row);
    const double u = dip.value;
    return monotonic_segment(u, y1, 0.0, y1 > u ? risePhase() : kPi, n - i - 1, from(row, i + 1));
  }
  // The dip would cross zero: release to zero, rest, then attack.
  int j = behaviour::find_last_nonnegative(release, n);
  if (j == 0) j = 1;
  // These limits leave at least two frames for the attack and keep b above j. With n = 10, j = 8
  // becomes 7 and b = 9 becomes 8: frames 0 to 7 descend, none rest, and 8 and 9 attack.
  j = std::min(j, n - 3);
  const auto overshoot = [&](int t) { return reach(10.0 * (n - t - 1), true, negative) - y1; };
  int b = behaviour::find_last_nonnegative(overshoot, n);
  // Starting at b could still carry the muscle past y1, so the attack waits one more frame.
  if (overshoot(b) > 0.0) b = b + 1;
  if (j >= b) b = j + 1;
  if (b > n - 2) b = n - 2;
  const End descent = monotonic_segment(y0, 0.0, g0, kPi, j + 1, row);
  fillZeros(row, j + 1, b);
  return monotonic_segment(0.0, y1, descent.gradient, risePhase(), n - b, from(row, b));
}

ExpressionGenerator::Muscle::End ExpressionGenerator::Muscle::relax_transition(double y0, double g0, int n,
                                                                               int nPlateau, std::span<double> row,
                                                                               bool negative) const {
  if (g0 > kTiny) throw std::runtime_error("Start gradient is expected to be smaller than or equal to 0");
  if (y0 < 0.0) throw std::runtime_error("Start value is expected to be larger than 0");
  if (y0 < kTiny) {
    fillZeros(row, 0, n + nPlateau);
    return {0.0, 0.0};
  }
  // A muscle that releases at once still takes one frame.
  const int f = std::max(1, framesFor(-y0, negative));
  // The release takes its own f frames even when more are given, and the rest is zeros. A release
  // of 180 ms with n = 25 and a plateau of 10 moves in frames 0 to 17 and rests in 18 to 34.
  if (n < f) throw std::runtime_error("The minimum transition duration exceeds the time given");
  const End end = monotonic_segment(y0, 0.0, g0, kPi, f, row);
  fillZeros(row, f, n + nPlateau);
  return end;
}

void ExpressionGenerator::Muscle::plan_transition(double target, int nTransition, int nPlateau,
                                                  std::span<double> row) {
  // The sum is made in long long because two large ints could overflow before the length test.
  const long long total = static_cast<long long>(nTransition) + nPlateau;
  if (nTransition < 1 || nPlateau < 0 || total > tables_->size() || static_cast<std::size_t>(total) > row.size()) {
    throw std::runtime_error("The requested segment duration is too large.");
  }
  const double v = currentValue_;
  const double g = currentGradient_;
  bool negative = false;
  End end;
  if (target > 0.0) {
    end = rise_transition(v, target, g, nTransition, nPlateau, row, false);
  } else if (target < 0.0) {
    negative = true;
    // Going from 0.2 with slope -0.01 to -0.5 is planned as a rise from -0.2 with slope 0.01 to
    // 0.5, then negated below.
    end = rise_transition(-v, -target, -g, nTransition, nPlateau, row, true);
  } else {
    negative = v < 0.0;
    end = relax_transition(std::abs(v), negative ? -g : g, nTransition, nPlateau, row, negative);
  }
  if (negative) {
    end.value = -end.value;
    end.gradient = -end.gradient;
    for (long long t = 0; t < total; ++t) row[static_cast<std::size_t>(t)] = -row[static_cast<std::size_t>(t)];
  }
  // An exception leaves the state of the previous plan in place, although part of the row may
  // already be overwritten.
  currentValue_ = end.value;
  currentGradient_ = end.gradient;
}

}  // namespace pavilion::filters
