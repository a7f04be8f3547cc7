/*
 * Feeds audio frames to a pitch tracker and emits one pitch value per frame once the tracker
 * delivers. The constructor overlays configured values on the default settings, and builds the
 * tracker before it sizes the sample buffer and adds the pins. process_frame widens the samples to
 * double, pushes them and reuses the audio frame for the result.
 */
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
  // A reference to the member, so each current value serves as the fallback for its own setting.
  dsp::PitchSettings& s = settings_;
  s.maxLatency = intSetting("max_latency", s.maxLatency);
  s.penaltyFactor = realSetting("penalty_factor", s.penaltyFactor);
  s.inputSampleFrequency = realSetting("input_sample_frequency", s.inputSampleFrequency);
  s.operatingSampleFrequency =
      realSetting("operating_sample_frequency", s.operatingSampleFrequency);
  s.basicFrameLengthMs = realSetting("basic_frame_length_ms", s.basicFrameLengthMs);
  s.frameShiftMs = realSetting("frame_shift_ms", s.frameShiftMs);
  s.minF0 = realSetting("min_f0", s.minF0);
  s.maxF0 = realSetting("max_f0", s.maxF0);
  s.softMinF0 = realSetting("soft_min_f0", s.softMinF0);
  s.ballast = realSetting("ballast", s.ballast);
  s.pitchDelta = realSetting("pitch_delta", s.pitchDelta);
  // Settings the tracker rejects by throwing leave a logged, invalid filter without pins.
  try {
    tracker_ = std::make_unique<dsp::PitchTracker>(s);
  } catch (const std::exception& error) {
    PAV_LOG(Error) << error.what();
    setValid(false);
    return;
  }
  const int step = s.samplesPerStep();
  // Sized like the audio pin, so this buffer's length is also the limit for incoming frames.
  samples_.assign(static_cast<std::size_t>(step), 0.0);
  add_input(std::make_shared<engine::FloatPin>("audio", engine::Pin::Input, step, std::vector<std::string>{}));
  add_output(
      std::make_shared<engine::FloatPin>("pitch", engine::Pin::Output, 1, std::vector<std::string>{"pitch"}));
  setTypeWord("rt_pitch");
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
  // A shorter frame passes only its own count, so leftover samples from an earlier step stay out.
  // When push returns false, this step writes no output.
  if (!tracker_->push(std::span<const double>(samples_.data(), count))) return;
  frame->values.assign(1, static_cast<float>(tracker_->pitch()));
  writeOutput(kPitch, std::move(frame));
}

void PitchDetector::drop_frame() { writeDroppedFrames(); }

void PitchDetector::reset() {
  engine::Filter::reset();
  // The tracker is null if construction stopped early.
  if (tracker_) tracker_->reset();
}

}  // namespace pavilion::filters
