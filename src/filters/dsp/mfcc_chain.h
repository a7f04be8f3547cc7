#pragma once

#include <memory>
#include <vector>

#include "filters/dsp/feat_processor.h"
#include "filters/dsp/mfcc_settings.h"

namespace pavilion::filters::dsp {

// The processors that turn one analysis window into cepstral coefficients:
// power spectrum, log mel energies, liftered DCT. Coefficient 0 is then
// replaced by the window's raw log energy.
class MfccChain {
 public:
  // Builds AudioToPowerSpectrum, PowerSpectrumToMel and MelToMFCC from the
  // settings, with the bands' and the energy's noise floor when the settings
  // give one; their construction errors pass through.
  explicit MfccChain(const MfccSettings& settings);

  // `window`: W samples with their DC offset removed. Writes num_mfcc values.
  void analyse(const std::vector<double>& window, std::vector<double>& coefficients);

  const std::vector<std::unique_ptr<FeatProcessor>>& processors() const { return processors_; }

  // ln(max(sum of squares, floor) + 1e-20): the raw log energy of a window.
  static double logEnergy(const std::vector<double>& window, double floor = 0.0);

 private:
  double energyFloor_ = 0.0;  // the floor noise's expected window energy
  std::vector<std::unique_ptr<FeatProcessor>> processors_;
  std::vector<double> scratch_[2];
};

}  // namespace pavilion::filters::dsp
