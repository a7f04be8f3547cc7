#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pavilion::engine {

// A polyphase windowed-sinc sample-rate converter from `inputRate` to
// `outputRate` Hz. The ratio is reduced to `step` input positions per
// `phases` outputs; every phase has its own set of taps (a sinc of the cutoff
// frequency under a raised-cosine window reaching `zeroCrossings` / cutoff
// seconds each way).
//
// Inputs and outputs are counted from construction (absolute indexes); the
// converter keeps a short history of both.
class Resampler {
 public:
  Resampler(int inputRate, int outputRate, double cutoff, int zeroCrossings);

  // Appends `input` and computes every output whose input position has
  // arrived. Returns the number of outputs produced since construction.
  std::int64_t process(std::span<const double> input);

  // The output at absolute index `index` and those after it, up to the
  // newest. Empty (with a warning in the log) when the index is no
  // longer, or not yet, held.
  std::span<const double> output_at(std::int64_t index) const;

  std::int64_t step() const { return step_; }
  std::int64_t phases() const { return phases_; }
  double cutoff() const { return cutoff_; }
  std::int64_t produced() const { return produced_; }
  const std::vector<double>& taps(std::size_t phase) const { return taps_[phase]; }
  std::int64_t phaseOffset(std::size_t phase) const { return offsets_[phase]; }

 private:
  void buildTaps(double inputRate, double halfWidth);
  // The output whose (phase-scaled) input position is p.
  double outputFor(std::int64_t p) const;

  double cutoff_;
  std::int64_t step_ = 1;
  std::int64_t phases_ = 1;
  std::vector<std::int64_t> offsets_;
  std::vector<std::vector<double>> taps_;
  std::vector<double> input_;
  std::int64_t inputOffset_ = 0;
  std::vector<double> output_;
  std::int64_t outputOffset_ = 0;
  std::int64_t produced_ = 0;
};

}  // namespace pavilion::engine
