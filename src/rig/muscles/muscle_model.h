#pragma once
// The timing model of a muscle: how long a contraction or relaxation over a
// given distance takes, and how far a muscle gets in a given time. Behaviour
// generators plan muscle curves with it.

#include <string>

namespace pavilion::rig {

class MuscleModel {
 public:
  virtual ~MuscleModel() = default;

  // Time to move over `distance` (negative when reverse is set). Slower by
  // (1 + skew) towards lower values; `speed` above 0 divides the time;
  // `relax` in [0, 1] scales the effort (values outside are taken to the
  // nearer end).
  double duration(double distance, bool reverse, double speed, double relax) const;
  // Inverse of duration: the distance reached in `time`; the skew applies
  // when direction equals reverseFlag. 0 when the time scale is 0 and for a
  // time of 0 or below.
  double distance(double time, bool direction, bool reverseFlag, double speed, double relax) const;
  // Both are total: for any arguments and any model numbers the result is a
  // finite number of at least 0 (an overflow saturates at the largest
  // double). Loading keeps the numbers where the curves make sense
  // (duration at least 0, skew at least -1, stiffness below 1).

  double contractionDuration = 400.0;
  double skew = 0.0;
  double stiffness = 0.8;
  double arcDegree = 0.0;
  std::string group;
  bool hasContractionDuration = false;
  bool hasSkew = false;
  bool hasStiffness = false;
  bool hasArcDegree = false;
  // The group was given by the file (not inherited from an array).
  bool hasGroup = false;
};

}  // namespace pavilion::rig
