#include "filters/dsp/audio_to_power_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace pavilion::filters::dsp {

namespace {

// (0.5 - 0.5 cos(2 pi i / (W - 1)))^0.85: a Hann window raised to 0.85, which
// keeps a little more of the window's edges than the plain Hann window.
std::vector<double> taperedWindow(int length) {
  std::vector<double> window(static_cast<std::size_t>(std::max(length, 0)));
  const double denominator = length > 1 ? static_cast<double>(length - 1) : 1.0;
  for (int i = 0; i < length; ++i)
    window[static_cast<std::size_t>(i)] =
        std::pow(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / denominator)), 0.85);
  return window;
}

}  // namespace

int AudioToPowerSpectrum::fftSizeFor(int windowLength) {
  int size = 2;
  while (size < windowLength) size *= 2;
  return size;
}

AudioToPowerSpectrum::AudioToPowerSpectrum(int windowLength, double preemphasis)
    : windowLength_(windowLength),
      fftSize_(fftSizeFor(windowLength)),
      preemphasis_(preemphasis),
      window_(taperedWindow(windowLength)),
      fft_(static_cast<std::size_t>(fftSize_)),
      buffer_(static_cast<std::size_t>(fftSize_)) {}

void AudioToPowerSpectrum::whiteNoisePower(double variance, std::vector<double>& output) const {
  // s[i] = (x[i] - a x[i-1]) w[i], s[0] = (1 - a) x[0] w[0] with independent
  // x of the given variance: the expected power at angle v is the sum of the
  // variances of s minus 2 cos(v) times the covariances of neighbours.
  const double a = preemphasis_;
  double own = 0.0, neighbours = 0.0;
  if (windowLength_ > 0) own = (1.0 - a) * (1.0 - a) * window_[0] * window_[0];
  for (int i = 1; i < windowLength_; ++i) {
    const auto u = static_cast<std::size_t>(i);
    own += (1.0 + a * a) * window_[u] * window_[u];
    neighbours += a * window_[u] * window_[u - 1] * (i == 1 ? 1.0 - a : 1.0);
  }
  output.resize(static_cast<std::size_t>(fftSize_));
  for (int k = 0; k < fftSize_; ++k)
    output[static_cast<std::size_t>(k)] =
        variance * (own - 2.0 * neighbours * std::cos(2.0 * std::numbers::pi * k / fftSize_));
}

bool AudioToPowerSpectrum::process(const std::vector<double>& input, std::vector<double>& output) {
  if (input.size() != static_cast<std::size_t>(windowLength_))
    throw std::runtime_error("AudioToPowerSpectrum: input dimension mismatch");
  if (!(preemphasis_ >= 0.0 && preemphasis_ <= 1.0))
    throw std::runtime_error("AudioToPowerSpectrum: preemphasis parameter is not between 0 and 1.");

  std::fill(buffer_.begin(), buffer_.end(), 0.0);
  if (windowLength_ > 0) {
    for (int i = windowLength_ - 1; i >= 1; --i) {
      const auto u = static_cast<std::size_t>(i);
      buffer_[u] = (input[u] - preemphasis_ * input[u - 1]) * window_[u];
    }
    buffer_[0] = (1.0 - preemphasis_) * input[0] * window_[0];
  }
  fft_.powerSpectrum(buffer_.data(), output);
  return true;
}

}  // namespace pavilion::filters::dsp
