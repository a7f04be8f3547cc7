#pragma once

#include <memory>
#include <vector>

#include "engine/engine_context.h"
#include "engine/filter.h"
#include "filters/dsp/sliding_cmvn.h"

namespace pavilion::filters {

// Cepstral mean and variance normalisation of a feature stream ("rt_norm"),
// starting from the character's global statistics ("*.cmvn_stats" among
// the engine context's resources) and
// moving towards the speaker's own over a sliding window of frames.
//
// Inputs: "norm_activation_input" (1 value; when connected, a value below 0.5
// keeps that step's frame out of the statistics) and "unnormalized_input"
// (D values, D fixed by the statistics). Output: "normalized_output".
// Configuration attributes: "max_window", "min_window" (frames) and
// "normalize_variance". Missing or unreadable statistics, or statistics that
// are not finite, make the filter invalid (logged); windows that cannot work
// (outside 1 <= min_window <= max_window <= 360000, or a history of more
// than 2^23 values) throw std::runtime_error before anything is allocated.
class Normalizer : public engine::Filter {
 public:
  explicit Normalizer(const engine::EngineContext& context, engine::FilterConfiguration document = {});

  void process_frame() override;
  void drop_frame() override;
  void reset() override;

  int maxWindow() const { return maxWindow_; }
  int minWindow() const { return minWindow_; }
  bool normalizeVariance() const { return normalizeVariance_; }
  // The statistics in use; null for an invalid filter.
  const dsp::SlidingCmvn* statistics() const { return cmvn_.get(); }

 private:
  bool shouldUpdate();

  int maxWindow_ = 10000;
  int minWindow_ = 600;
  bool normalizeVariance_ = true;
  std::unique_ptr<dsp::SlidingCmvn> cmvn_;
  std::vector<double> input_;
  std::vector<double> output_;
};

}  // namespace pavilion::filters
