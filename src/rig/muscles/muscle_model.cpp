#include "rig/muscles/muscle_model.h"

#include <cmath>

namespace pavilion {
namespace {

double timeScale(double contractionDuration, double effort, double speed) {
  return effort * contractionDuration / (speed > 0.0 ? speed : 1.0);
}

}  // namespace

double MuscleModel::duration(double distance, bool reverse, double speed, double relax) const {
  const double a = reverse ? -distance : distance;
  const double effort = 1.0 - relax;
  double f = timeScale(contractionDuration, effort, speed);
  if (a < 0.0) f *= 1.0 + skew;
  return std::pow(std::abs(a), 1.0 - effort * stiffness) * f;
}

double MuscleModel::distance(double time, bool direction, bool reverseFlag, double speed, double relax) const {
  const double effort = 1.0 - relax;
  double f = timeScale(contractionDuration, effort, speed);
  if (direction == reverseFlag) f *= 1.0 + skew;
  if (f == 0.0) return 0.0;
  return std::pow(time / f, 1.0 / (1.0 - effort * stiffness));
}

}  // namespace pavilion
