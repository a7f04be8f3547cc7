#pragma once
// The trajectory of one muscle that a behaviour generator drives: a chain of
// cubic segments, one row of frames planned at a time, shaped by the
// muscle's own timing (how long the character's muscle needs to contract or
// release by a given amount). Consecutive plans join with matching value and
// slope: the end state of one plan is the start of the next.
//
//   ExpressionGenerator::Muscle muscle(*rig.findMuscle("smile"), tables);
//   muscle.plan_transition(0.8, transition_frames, plateau_frames, row);
//   // row[0 .. transition_frames + plateau_frames - 1] is the curve
//
// Timing uses the muscle model with speed 1 and relax 0. A "negative"
// planner works on mirrored values (the target made positive) and passes its
// flag to the timing, so the skew always slows movements towards lower true
// values. Errors are std::runtime_error with the texts below; only a
// monotonic segment that cannot be fitted is handled here, by a regular
// segment over the same frames.

#include <exception>
#include <memory>
#include <span>
#include <string>

#include "filters/behaviour/cubic_segment.h"
#include "filters/expression_generator.h"
#include "rig/muscles/muscle_model.h"

namespace pavilion::rig {
class Muscle;
}  // namespace pavilion::rig

namespace pavilion::filters {

class ExpressionGenerator::Muscle : public rig::MuscleModel {
 public:
  // Thrown inside monotonic_segment when the segment would turn back; the
  // segment then falls back to a regular one.
  class MonotonicityException : public std::exception {
   public:
    const char* what() const noexcept override;
  };

  // Where a segment or plan ends.
  struct End {
    double value = 0.0;
    double gradient = 0.0;
  };

  // A copy of a rig muscle's name, limits and timing. The tables are shared
  // by the muscles of one generator; their size is the longest plan.
  Muscle(const pavilion::rig::Muscle& rigMuscle, std::shared_ptr<const behaviour::PowerTables> tables);
  // For muscles without a rig node: name, timing and limits given.
  Muscle(std::string name, const rig::MuscleModel& model, double min, double max,
         std::shared_ptr<const behaviour::PowerTables> tables);
  virtual ~Muscle();

  // Back to rest: value and slope 0.
  virtual void reset();

  // Fills frames 0 .. n_transition + n_plateau - 1 of `row`: the move from
  // the current state to `target` in n_transition frames, then a plateau of
  // n_plateau frames; the state becomes the plateau's end. Throws "The
  // requested segment duration is too large." when the frames exceed the
  // tables or the row.
  void plan_transition(double target, int nTransition, int nPlateau, std::span<double> row);

  // The building blocks (each writes n frames from row[0] and reports its
  // end): a Hermite segment arriving with the slope of the given end phase;
  // the same kept monotonic (falling back to the regular one when it cannot
  // be); a slow drift during a plateau of value y; a rise from y0 to y1 > 0
  // (mirrored values) with its plateau; a relaxation from y0 >= 0 to 0.
  End regular_segment(double y0, double y1, double g0, double phase, int n, std::span<double> row) const;
  End monotonic_segment(double y0, double y1, double g0, double phase, int n, std::span<double> row) const;
  End plateau_segment(double y, double phase, int n, std::span<double> row, bool negative) const;
  End rise_transition(double y0, double y1, double g0, int n, int nPlateau, std::span<double> row,
                      bool negative) const;
  End relax_transition(double y0, double g0, int n, int nPlateau, std::span<double> row, bool negative) const;

  // Frames a displacement takes (towards lower values slower by the skew).
  int framesFor(double displacement, bool reverse) const;
  // Displacement reachable in `ms` milliseconds in a direction (0 down, 1 up).
  double reach(double ms, bool direction, bool reverseFlag) const;

  const std::string& name() const { return name_; }
  double min() const { return min_; }
  double max() const { return max_; }
  double currentValue() const { return currentValue_; }
  double currentGradient() const { return currentGradient_; }
  void setState(double value, double gradient) {
    currentValue_ = value;
    currentGradient_ = gradient;
  }
  // The end phase of a rise, (1 - arc_degree) * pi.
  double risePhase() const;
  const behaviour::PowerTables& tables() const { return *tables_; }

 private:
  // The monotonic segment's body; throws MonotonicityException.
  End fitMonotonic(double y0, double y1, double g0, double phase, int n, std::span<double> row) const;
  // Writes the reshaped cubic, or the descent to zero when it would cross.
  End finishReshaped(const behaviour::CubicSegment& reshaped, double y0, double y1, double g0, double g1, int n,
                      std::span<double> row) const;
  End riseInTwo(double y0, double y1, double g0, int n, int i, std::span<double> row, bool negative) const;

  std::string name_;
  double min_ = 0.0;
  double max_ = 1.0;
  std::shared_ptr<const behaviour::PowerTables> tables_;
  double currentValue_ = 0.0;
  double currentGradient_ = 0.0;
  MonotonicityException monotonicity_;
};

}  // namespace pavilion::filters
