#pragma once

#include <memory>
#include <vector>

#include "engine/filter.h"
#include "engine/frame_queue.h"
#include "filters/dsp/framer.h"
#include "filters/dsp/mfcc_chain.h"
#include "filters/dsp/mfcc_settings.h"

namespace pavilion::filters {

// The MFCC front end of the engine ("rt_mfcc"): turns the 10 ms audio frames
// into one vector of cepstral coefficients per step, once the first analysis
// window is complete (the third step with the defaults).
//
// Inputs: "attenuate" (1 value; when connected its value scales the audio)
// and "audio" (sample_rate / 100 samples). Output: "mfcc" (num_mfcc values).
// Configuration attributes: "sample_rate", "frame_width_ms",
// "frame_shift_ms", "num_mfcc", "num_mel", "lifter" (integers) and "preemph".
// A configuration that cannot work throws std::runtime_error at
// construction; a pre-emphasis outside [0, 1] throws at the first window.
class MFCCExtractor : public engine::Filter {
 public:
  explicit MFCCExtractor(engine::FilterConfiguration document = {});

  void process_frame() override;
  void drop_frame() override;
  void reset() override;

  const dsp::MfccSettings& settings() const { return settings_; }

 private:
  dsp::MfccSettings settings_;
  std::unique_ptr<dsp::Framer> framer_;
  std::unique_ptr<dsp::MfccChain> chain_;
  engine::FrameQueue finished_;
  std::vector<double> samples_;
  std::vector<double> window_;
  std::vector<double> coefficients_;
};

}  // namespace pavilion::filters
