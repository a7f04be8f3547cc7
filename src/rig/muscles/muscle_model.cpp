#include "rig/muscles/muscle_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pavilion::rig {
namespace {

// The effort 1 - relax, with relax taken inside [0, 1] (NaN counts as 0).
double effortOf(double relax) { return 1.0 - (relax > 0.0 ? std::min(relax, 1.0) : 0.0); }

double timeScale(double contractionDuration, double effort, double speed) {
  return effort * contractionDuration / (speed > 0.0 ? speed : 1.0);
}

// Times and distances are never negative, NaN or infinite: what overflows
// saturates at the largest double, what is undefined counts as 0.
double bounded(double value) {
  if (!(value > 0.0)) return 0.0;
  return std::min(value, std::numeric_limits<double>::max());
}

}  // namespace

double MuscleModel::duration(double distance, bool reverse, double speed, double relax) const {
  const double a = reverse ? -distance : distance;
  if (a == 0.0) return 0.0;
  const double effort = effortOf(relax);
  double f = timeScale(contractionDuration, effort, speed);
  if (a < 0.0) f *= 1.0 + skew;
  return bounded(std::pow(std::abs(a), 1.0 - effort * stiffness) * f);
}

double MuscleModel::distance(double time, bool direction, bool reverseFlag, double speed, double relax) const {
  const double effort = effortOf(relax);
  double f = timeScale(contractionDuration, effort, speed);
  if (direction == reverseFlag) f *= 1.0 + skew;
  if (f == 0.0) return 0.0;
  const double ratio = time / f;
  if (!(ratio > 0.0)) return 0.0;  // no time (or a negative one) reaches nothing
  return bounded(std::pow(ratio, 1.0 / (1.0 - effort * stiffness)));
}

}  // namespace pavilion::rig
