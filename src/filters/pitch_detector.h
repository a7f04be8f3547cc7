#pragma once

#include <memory>
#include <vector>

#include "engine/filter.h"
#include "filters/dsp/pitch_tracker.h"
#include "filters/dsp/pitch_settings.h"

namespace pavilion::filters {

// Online pitch of the engine's audio ("rt_pitch"): one value in Hz per step
// once the tracker decides (after about 14 steps with the defaults), each
// the pitch of the analysis frame "max_latency" frames back. Silence or a
// constant signal keeps the previous pitch (the highest searched pitch
// before any voice), never an error.
//
// Input "audio" (input_sample_frequency / 100 samples); output "pitch"
// (1 value, named "pitch"). Attributes (PitchSettings): "max_latency"
// (integer, 10), "penalty_factor" (0.1), "input_sample_frequency" (16000),
// "operating_sample_frequency" (4000), "basic_frame_length_ms" (25),
// "frame_shift_ms" (10), "min_f0" (50), "max_f0" (400), "soft_min_f0" (10),
// "ballast" (7000), "pitch_delta" (0.005). Settings that cannot work make
// the filter invalid, with the reason logged.
class PitchDetector : public engine::Filter {
 public:
  explicit PitchDetector(engine::FilterConfiguration document = {});

  void process_frame() override;
  void drop_frame() override;
  void reset() override;

  const dsp::PitchSettings& settings() const { return settings_; }
  // Null for an invalid filter.
  const dsp::PitchTracker* tracker() const { return tracker_.get(); }

 private:
  dsp::PitchSettings settings_;
  std::unique_ptr<dsp::PitchTracker> tracker_;
  std::vector<double> samples_;
};

}  // namespace pavilion::filters
