#pragma once

#include <cstdint>
#include <vector>

#include "engine/ring_buffer.h"

namespace pavilion::filters::dsp {

// The best path through a pitch lattice of K states per frame, decided a
// fixed number of frames late. Frame cost of state j:
//   current[j] = min_i (previous[i] + J (j - i)^2) + local[j],
// back[j] being the smallest minimising i. Since the jump cost is convex,
// back[j] never decreases with j; the minima are found by halving the
// range of states and searching each half only between the neighbouring
// back-pointers, about K log2 K evaluations instead of K^2.
// Costs are shifted after every frame so that their minimum is 0. Once
// latency + 1 frames are in, each new frame decides the state of the frame
// `latency` frames back by tracing the back-pointers from the best state.
class PitchViterbi {
 public:
  PitchViterbi(int states, double jumpFactor, int latency);

  // Adds one frame's local costs (K values). Returns true when it decided a
  // state (see decision()).
  bool add(const double* local);
  // The state decided last.
  int decision() const { return decision_; }
  // The minimising predecessors of the frame added last.
  const std::vector<std::int32_t>& backPointers() const { return back_; }
  // The accumulated costs of the frame added last (minimum 0).
  const std::vector<double>& costs() const { return previous_; }
  std::int64_t frames() const { return frames_; }
  int states() const { return states_; }
  int latency() const { return latency_; }
  void reset();

 private:
  // Fills current_[j] and back_[j] for j in [j_lo, j_hi], whose minimisers
  // lie in [i_lo, i_hi].
  void fill(int jLo, int jHi, int iLo, int iHi, const double* local);

  int states_;
  double jumpFactor_;
  int latency_;
  std::vector<double> previous_;
  std::vector<double> current_;
  std::vector<std::int32_t> back_;
  engine::RingBuffer<std::int32_t> history_;
  std::int64_t frames_ = 0;
  int decision_ = 0;
};

}  // namespace pavilion::filters::dsp
