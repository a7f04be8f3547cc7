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
  rampStart_ = lastOutput_;
  rampCount_ = 0;
  return true;
}

float SpeechPauseRamp::advance() {
  if (state_ == kUndecided) return lastOutput_;
  const int frames = state_ == kSpeech ? settings_.attackFrames : settings_.releaseFrames;
  const float target = state_ == kSpeech ? 1.0f : 0.0f;
  float fraction = 1.0f;
  if (frames > 1) fraction = std::min(1.0f, static_cast<float>(rampCount_) / static_cast<float>(frames - 1));
  lastOutput_ = rampStart_ + (target - rampStart_) * fraction;
  // Past the end of the ramp the count no longer matters; holding it there
  // keeps it from overflowing in a long stretch of one state.
  if (rampCount_ < frames) ++rampCount_;
  return lastOutput_;
}

void SpeechPauseRamp::reset() {
  state_ = kUndecided;
  rampStart_ = 0.0f;
  lastOutput_ = 0.0f;
  rampCount_ = 0;
}

}  // namespace pavilion::filters::nnet
