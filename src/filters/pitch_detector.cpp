#include "filters/pitch_detector.h"

#include <stdexcept>
#include <string>

#include "logging/log.h"

namespace pavilion::filters {

namespace {

constexpr std::size_t kPitchAudioInput = 0;
constexpr std::size_t kPitch = 0;

}  // namespace

PitchDetector::PitchDetector(engine::FilterConfiguration document) : engine::Filter(std::move(document)) {
  if (!valid()) return;
  dsp::PitchSettings& s = settings_;
  s.max_latency = int_setting("max_latency", s.max_latency);
  s.penalty_factor = real_setting("penalty_factor", s.penalty_factor);
  s.input_sample_frequency = real_setting("input_sample_frequency", s.input_sample_frequency);
  s.operating_sample_frequency =
      real_setting("operating_sample_frequency", s.operating_sample_frequency);
  s.basic_frame_length_ms = real_setting("basic_frame_length_ms", s.basic_frame_length_ms);
  s.frame_shift_ms = real_setting("frame_shift_ms", s.frame_shift_ms);
  s.min_f0 = real_setting("min_f0", s.min_f0);
  s.max_f0 = real_setting("max_f0", s.max_f0);
  s.soft_min_f0 = real_setting("soft_min_f0", s.soft_min_f0);
  s.ballast = real_setting("ballast", s.ballast);
  s.pitch_delta = real_setting("pitch_delta", s.pitch_delta);
  try {
    tracker_ = std::make_unique<dsp::PitchTracker>(s);
  } catch (const std::exception& error) {
    PAV_LOG(Error) << error.what();
    setValid(false);
    return;
  }
  const int step = s.samples_per_step();
  samples_.assign(static_cast<std::size_t>(step), 0.0);
  add_input(std::make_shared<engine::FloatPin>("audio", engine::Pin::Input, step, std::vector<std::string>{}));
  add_output(
      std::make_shared<engine::FloatPin>("pitch", engine::Pin::Output, 1, std::vector<std::string>{"pitch"}));
  set_type_word("rt_pitch");
}

void PitchDetector::process_frame() {
  // The audio frame becomes the pitch frame (keeping its dropped flag): a
  // step allocates nothing.
  engine::FramePtr frame;
  inputs()[kPitchAudioInput]->reader()->take(frame);
  if (!frame || frame->values.empty()) return;
  // A frame longer than the pin would be audio of another rate.
  if (frame->values.size() > samples_.size()) return;
  const std::size_t count = frame->values.size();
  std::copy_n(frame->values.begin(), count, samples_.begin());
  if (!tracker_->push(std::span<const double>(samples_.data(), count))) return;
  frame->values.assign(1, static_cast<float>(tracker_->pitch()));
  write_output(kPitch, std::move(frame));
}

void PitchDetector::drop_frame() { write_dropped_frames(); }

void PitchDetector::reset() {
  engine::Filter::reset();
  if (tracker_) tracker_->reset();
}

}  // namespace pavilion::filters
