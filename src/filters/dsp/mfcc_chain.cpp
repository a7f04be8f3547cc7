#include "filters/dsp/mfcc_chain.h"

#include <algorithm>
#include <cmath>

#include "filters/dsp/audio_to_power_spectrum.h"
#include "filters/dsp/mel_to_mfcc.h"
#include "filters/dsp/power_spectrum_to_mel.h"

namespace pavilion::filters::dsp {

MfccChain::MfccChain(const MfccSettings& settings) {
  auto spectrum =
      std::make_unique<AudioToPowerSpectrum>(settings.window_length(), settings.preemph);
  auto mel = std::make_unique<PowerSpectrumToMel>(spectrum->output_length(), settings.num_mel,
                                                  settings.sample_rate);
  auto cepstrum =
      std::make_unique<MelToMFCC>(mel->output_length(), settings.num_mfcc, settings.lifter);
  if (settings.floor_dbfs) {
    // Window energy is taken after DC removal: W - 1 degrees of freedom.
    const double variance = settings.floor_variance();
    energy_floor_ = variance * (settings.window_length() - 1);
    std::vector<double> noise;
    spectrum->white_noise_power(variance, noise);
    mel->set_floor(noise);
  }
  processors_.push_back(std::move(spectrum));
  processors_.push_back(std::move(mel));
  processors_.push_back(std::move(cepstrum));
}

double MfccChain::log_energy(const std::vector<double>& window, double floor) {
  double energy = 0.0;
  for (double sample : window) energy += sample * sample;
  return std::log(std::max(energy, floor) + 1e-20);
}

void MfccChain::analyse(const std::vector<double>& window, std::vector<double>& coefficients) {
  const double energy = log_energy(window, energy_floor_);
  const std::vector<double>* input = &window;
  for (std::size_t i = 0; i < processors_.size(); ++i) {
    std::vector<double>& output = i + 1 == processors_.size() ? coefficients : scratch_[i % 2];
    processors_[i]->process(*input, output);
    input = &output;
  }
  if (!coefficients.empty()) coefficients[0] = energy;
}

}  // namespace pavilion::filters::dsp
