/*
 * Extends the cheapest path to each state by one frame, stores the back-pointers, and walks them
 * back to settle an older frame. The accumulated costs pass from one call to the next through a
 * pair of swapped buffers, so frames must be added in time order.
 */
#include "filters/dsp/pitch_viterbi.h"

#include <algorithm>

namespace pavilion::filters::dsp {

PitchViterbi::PitchViterbi(int states, double jumpFactor, int latency)
    : states_(states),
      jumpFactor_(jumpFactor),
      latency_(latency),
      previous_(static_cast<std::size_t>(states), 0.0),
      current_(static_cast<std::size_t>(states), 0.0),
      back_(static_cast<std::size_t>(states), 0),
      history_(latency + 1, states) {}

void PitchViterbi::fill(int jLo, int jHi, int iLo, int iHi, const double* local) {
  while (jLo <= jHi) {
    const int j = jLo + (jHi - jLo) / 2;
    int best = iLo;
    double bestCost = previous_[static_cast<std::size_t>(iLo)] +
                       jumpFactor_ * double(j - iLo) * double(j - iLo);
    for (int i = iLo + 1; i <= iHi; ++i) {
      const double cost =
          previous_[static_cast<std::size_t>(i)] + jumpFactor_ * double(j - i) * double(j - i);
      // The strict comparison keeps the smallest index on a tie, which the narrowing of the ranges
      // relies on.
      if (cost < bestCost) {
        bestCost = cost;
        best = i;
      }
    }
    back_[static_cast<std::size_t>(j)] = best;
    current_[static_cast<std::size_t>(j)] = bestCost + local[j];
    // The lower half recursively, the upper half by iteration.
    fill(jLo, j - 1, iLo, best, local);
    // States above j have their best predecessor at or above best, so the search resumes from
    // there.
    jLo = j + 1;
    iLo = best;
  }
}

bool PitchViterbi::add(const double* local) {
  if (states_ <= 0) return false;
  fill(0, states_ - 1, 0, states_ - 1, local);
  const double lowest = *std::min_element(current_.begin(), current_.end());
  // Subtracting the same amount from each state leaves comparisons unchanged and stops the sums
  // from growing with the length of the audio.
  for (double& cost : current_) cost -= lowest;
  history_.insert(back_.data(), 1, states_);
  previous_.swap(current_);
  ++frames_;
  if (frames_ < latency_ + 1) return false;
  // The best state of the newest frame, traced back `latency` frames.
  int state =
      static_cast<int>(std::min_element(previous_.begin(), previous_.end()) - previous_.begin());
  // Row 0 leads from the newest frame to the one before it, so latency 2 reads rows 0 and 1. With
  // latency 0 the newest best state is the decision.
  for (int offset = 0; offset < latency_; ++offset) state = history_.at(offset)[state];
  decision_ = state;
  return true;
}

// Equal zero costs let the next path start in any state without a penalty.
void PitchViterbi::reset() {
  std::fill(previous_.begin(), previous_.end(), 0.0);
  std::fill(current_.begin(), current_.end(), 0.0);
  history_.reset();
  frames_ = 0;
  decision_ = 0;
}

}  // namespace pavilion::filters::dsp
