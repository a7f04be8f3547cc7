/*
 * Turns audio steps into signal energy by pushing samples into a framer and summing the squares of
 * the first window it cuts. The constructor creates the framer and the pins only once the settings
 * pass validation. In process_frame one frame object travels from the input to the output, with
 * its values replaced on the way.
 */
#include "filters/energy_detector.h"

#include <cmath>
#include <string>

#include "logging/log.h"

namespace pavilion::filters {

namespace {

constexpr std::size_t kEnergyAudioInput = 0;
constexpr std::size_t kEnergy = 0;

// Samples in `milliseconds` at `rate`, exact and rounded.
double exactSamples(double milliseconds, int rate) { return milliseconds * rate * 0.001; }
long long roundedSamples(double milliseconds, int rate) {
  return std::llround(exactSamples(milliseconds, rate));
}

// NaN fails both comparisons and is rejected.
bool durationInRange(double milliseconds) { return milliseconds > 0.0 && milliseconds <= 1000.0; }

}  // namespace

EnergyDetector::EnergyDetector(engine::FilterConfiguration document) : engine::Filter(std::move(document)) {
  if (!valid()) return;
  sample_rate_ = intSetting("sample_rate", sample_rate_);
  frameWidthMs_ = realSetting("frame_width_ms", frameWidthMs_);
  frameShiftMs_ = realSetting("frame_shift_ms", frameShiftMs_);
  if (!validate()) {
    setValid(false);
    return;
  }
  const auto window = static_cast<int>(roundedSamples(frameWidthMs_, sample_rate_));
  const auto hop = static_cast<int>(roundedSamples(frameShiftMs_, sample_rate_));
  // Carries the part of the shift that rounding lost, in millionths of a sample. At 11025 Hz a 10
  // ms shift is 110.25 samples, so hop is 110 and remainder 250000; it is negative when hop was
  // rounded up.
  const auto remainder =
      static_cast<std::int64_t>((exactSamples(frameShiftMs_, sample_rate_) - hop) * 1e6);
  framer_ = std::make_unique<dsp::Framer>(window, hop, remainder);
  window_.reserve(static_cast<std::size_t>(window));
  const int step = static_cast<int>(sample_rate_ * 0.01);
  samples_.assign(static_cast<std::size_t>(step), 0.0);

  add_input(std::make_shared<engine::FloatPin>("audio", engine::Pin::Input, step, std::vector<std::string>{}));
  add_output(
      std::make_shared<engine::FloatPin>("energy", engine::Pin::Output, 1, std::vector<std::string>{"energy"}));
  setTypeWord("rt_energy");
}

bool EnergyDetector::validate() const {
  if (sample_rate_ < 1000 || sample_rate_ > 192000) {
    PAV_LOG(Error) << "EnergyDetector: \"sample_rate\" must lie in [1000, 192000] Hz (got "
                   << sample_rate_ << ").";
    return false;
  }
  // The range test comes first so that llround sees only sane values. A width of 0.4 ms at 1000 Hz
  // rounds to 0 samples and fails.
  if (!durationInRange(frameWidthMs_) || roundedSamples(frameWidthMs_, sample_rate_) < 1) {
    PAV_LOG(Error)
        << "EnergyDetector: \"frame_width_ms\" must lie in (0, 1000] and hold a sample (got "
        << frameWidthMs_ << ").";
    return false;
  }
  if (!durationInRange(frameShiftMs_) || roundedSamples(frameShiftMs_, sample_rate_) < 1) {
    PAV_LOG(Error)
        << "EnergyDetector: \"frame_shift_ms\" must lie in (0, 1000] and hold a sample (got "
        << frameShiftMs_ << ").";
    return false;
  }
  return true;
}

void EnergyDetector::process_frame() {
  // The audio frame becomes the energy frame (keeping its dropped flag): a
  // step allocates nothing.
  engine::FramePtr frame;
  inputs()[kEnergyAudioInput]->reader()->take(frame);
  if (!frame || frame->values.empty()) return;
  // Limits the copy to the buffer, so samples beyond one step are ignored.
  const std::size_t count = std::min(frame->values.size(), samples_.size());
  std::copy_n(frame->values.begin(), count, samples_.begin());
  framer_->push(samples_.data(), static_cast<int>(count));
  // Nothing is written until a window is full: with the defaults, 160 and 320 samples are too few
  // for 400, and 480 suffice.
  if (!framer_->cut(window_)) return;
  double energy = 0.0;
  // Summed before the loop below, which cuts into window_ again.
  for (double sample : window_) energy += sample * sample;
  // Only the first window of a step is measured; the framer skips the rest.
  while (framer_->cut(window_)) {
  }
  frame->values.assign(1, static_cast<float>(energy));
  writeOutput(kEnergy, std::move(frame));
}

void EnergyDetector::drop_frame() { writeDroppedFrames(); }

void EnergyDetector::reset() {
  engine::Filter::reset();
  // An invalid filter has no framer.
  if (framer_) framer_->reset();
}

}  // namespace pavilion::filters
