#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filter.h"
#include "filters/dsp/framer.h"

namespace pavilion::filters {

// The signal energy of the engine's audio ("rt_energy"): one value per step,
// the sum of squares of the newest DC-removed analysis window, cut by the
// same framer as the MFCC front end (the first value on the third step with
// the defaults).
//
// Input "audio" (sample_rate / 100 samples); output "energy" (1 value, named
// "energy"). Attributes: "sample_rate" (integer, 16000, 1000 to 192000),
// "frame_width_ms" and "frame_shift_ms" (reals, 25 and 10, each in
// (0, 1000] and holding at least one sample). Settings outside those ranges
// make the filter invalid, with the reason logged.
class EnergyDetector : public engine::Filter {
 public:
  explicit EnergyDetector(engine::FilterConfiguration document = {});

  void process_frame() override;
  void drop_frame() override;
  void reset() override;

  int sample_rate() const { return sample_rate_; }
  double frameWidthMs() const { return frameWidthMs_; }
  double frameShiftMs() const { return frameShiftMs_; }
  // Null for an invalid filter.
  const dsp::Framer* framer() const { return framer_.get(); }

 private:
  bool validate() const;

  int sample_rate_ = 16000;
  double frameWidthMs_ = 25.0;
  double frameShiftMs_ = 10.0;
  std::unique_ptr<dsp::Framer> framer_;
  std::vector<double> samples_;
  std::vector<double> window_;
};

}  // namespace pavilion::filters
