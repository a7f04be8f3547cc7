/*
 * Builds three stages, each sized from the output length of the one before, and passes a window
 * through them in that order. The log energy is computed separately from the untouched window and
 * put in place of the first coefficient at the end.
 */
#include "filters/dsp/mfcc_chain.h"

#include <algorithm>
#include <cmath>

#include "filters/dsp/audio_to_power_spectrum.h"
#include "filters/dsp/mel_to_mfcc.h"
#include "filters/dsp/power_spectrum_to_mel.h"

namespace pavilion::filters::dsp {

MfccChain::MfccChain(const MfccSettings& settings) {
  auto spectrum =
      std::make_unique<AudioToPowerSpectrum>(settings.windowLength(), settings.preemph);
  auto mel = std::make_unique<PowerSpectrumToMel>(spectrum->outputLength(), settings.numMel,
                                                  settings.sample_rate);
  auto cepstrum =
      std::make_unique<MelToMFCC>(mel->outputLength(), settings.numMfcc, settings.lifter);
  // The floor must be set before the stages are moved into the list, while their concrete types
  // are still at hand.
  if (settings.floorDbfs) {
    // Window energy is taken after DC removal: W - 1 degrees of freedom.
    const double variance = settings.floorVariance();
    energyFloor_ = variance * (settings.windowLength() - 1);
    std::vector<double> noise;
    spectrum->whiteNoisePower(variance, noise);
    mel->setFloor(noise);
  }
  processors_.push_back(std::move(spectrum));
  processors_.push_back(std::move(mel));
  processors_.push_back(std::move(cepstrum));
}

double MfccChain::logEnergy(const std::vector<double>& window, double floor) {
  double energy = 0.0;
  for (double sample : window) energy += sample * sample;
  // The small addend keeps silence finite when there is no floor: ln(1e-20) is about -46.05.
  return std::log(std::max(energy, floor) + 1e-20);
}

void MfccChain::analyse(const std::vector<double>& window, std::vector<double>& coefficients) {
  const double energy = logEnergy(window, energyFloor_);
  const std::vector<double>* input = &window;
  for (std::size_t i = 0; i < processors_.size(); ++i) {
    // Stages alternate between two buffers so that none overwrites its own input: stage 0 writes
    // scratch_[0], stage 1 reads it and writes scratch_[1], and stage 2 writes the caller's
    // vector.
    std::vector<double>& output = i + 1 == processors_.size() ? coefficients : scratch_[i % 2];
    processors_[i]->process(*input, output);
    input = &output;
  }
  if (!coefficients.empty()) coefficients[0] = energy;
}

}  // namespace pavilion::filters::dsp
