#include "filters/nnet/speech_pause_ramp.h"

#include <algorithm>
#include <cmath>

namespace pavilion::filters::nnet {

bool SpeechPauseRamp::decide(float score) {
  if (std::isnan(score)) return false;
  int next = state_;
  if (state_ == kUndecided) {
    next = score >= 0.0f ? kSpeech : kPause;
  } else if (state_ == kSpeech && score < -settings_.hysteresis) {
    next = kPause;
  } else if (state_ == kPause && score > settings_.hysteresis) {
    next = kSpeech;
  }
  if (next == state_) return false;
  state_ = next;
  ramp_start_ = last_output_;
  ramp_count_ = 0;
  return true;
}

float SpeechPauseRamp::advance() {
  if (state_ == kUndecided) return last_output_;
  const int frames = state_ == kSpeech ? settings_.attack_frames : settings_.release_frames;
  const float target = state_ == kSpeech ? 1.0f : 0.0f;
  float fraction = 1.0f;
  if (frames > 1) fraction = std::min(1.0f, static_cast<float>(ramp_count_) / static_cast<float>(frames - 1));
  last_output_ = ramp_start_ + (target - ramp_start_) * fraction;
  // Past the end of the ramp the count no longer matters; holding it there
  // keeps it from overflowing in a long stretch of one state.
  if (ramp_count_ < frames) ++ramp_count_;
  return last_output_;
}

void SpeechPauseRamp::reset() {
  state_ = kUndecided;
  ramp_start_ = 0.0f;
  last_output_ = 0.0f;
  ramp_count_ = 0;
}

}  // namespace pavilion::filters::nnet
