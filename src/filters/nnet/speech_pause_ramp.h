#pragma once
// The speech/pause decision of the speech detector: a score per frame
// switches between speech and pause with hysteresis (speech above
// +hysteresis, pause below -hysteresis, the first decision at 0), and the
// output value ramps linearly towards 1 in speech and 0 in pause over the
// attack or release frames, starting from the value last output. A ramp of
// one frame or less reaches its target at once.

#include <cstdint>

namespace pavilion::filters::nnet {

struct SpeechRampSettings {
  int attackFrames = 5;
  int releaseFrames = 40;
  float hysteresis = 1.0f;
};

class SpeechPauseRamp {
 public:
  static constexpr int kUndecided = -1;
  static constexpr int kPause = 0;
  static constexpr int kSpeech = 1;

  explicit SpeechPauseRamp(SpeechRampSettings settings = {}) : settings_(settings) {}

  // Decides the state from one score and restarts the ramp on a change.
  // True when the state changed (the first decision included). A score that
  // is not a number changes nothing.
  bool decide(float score);
  // The value of this frame on the ramp towards the state's target; moves
  // the ramp on by one frame. Undecided, the value stays where it is.
  float advance();
  // Back to undecided with the output at 0.
  void reset();

  int state() const { return state_; }
  float lastOutput() const { return lastOutput_; }
  const SpeechRampSettings& settings() const { return settings_; }

 private:
  SpeechRampSettings settings_;
  int state_ = kUndecided;
  float rampStart_ = 0.0f;
  float lastOutput_ = 0.0f;
  std::int32_t rampCount_ = 0;
};

}  // namespace pavilion::filters::nnet
