#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/resampler.h"

namespace pavilion::filters::dsp {

// Lowers the rate of an audio stream for analysis: the engine's polyphase
// resampler (cutoff 1000 Hz, one zero crossing) behind a fixed history of
// the newest `capacity` output samples, read back by absolute index, with
// the sum and the sum of squares of every output so far. Samples that are
// not finite enter as 0, so that one bad sample cannot spoil the sums for
// good.
//
// The resampler is primed with silence before the first sample, so that its
// bounded histories have reached their full size and `push` allocates
// nothing. A causal filter's memory of silence is what a fresh one assumes,
// and the priming is a whole number of the ratio's cycles, so the outputs
// are those of a fresh resampler.
class Downsampler {
 public:
  // The most input samples handed to the resampler at once; each piece
  // gives at most this many outputs.
  static constexpr int kPiece = 256;

  Downsampler(int inputRate, int outputRate, int capacity);

  // Appends at most kPiece input samples (more throws std::invalid_argument).
  void push(std::span<const double> input);
  // Output samples produced so far.
  std::int64_t total() const { return total_; }
  // Output `index`; 0 for an index no longer or not yet held.
  double at(std::int64_t index) const;
  // Outputs start … start + count - 1 into `out`, as `at` reads them.
  void copy(std::int64_t start, int count, double* out) const;
  double sum() const { return sum_; }
  double sumOfSquares() const { return sumOfSquares_; }
  int capacity() const { return static_cast<int>(history_.size()); }
  void reset();

 private:
  // A new resampler, primed.
  void start();

  int inputRate_;
  int outputRate_;
  std::unique_ptr<engine::Resampler> resampler_;
  std::vector<double> piece_;
  std::vector<double> history_;
  // Outputs of the priming, ahead of the first real one.
  std::int64_t primed_ = 0;
  std::int64_t total_ = 0;
  double sum_ = 0.0;
  double sumOfSquares_ = 0.0;
};

}  // namespace pavilion::filters::dsp
