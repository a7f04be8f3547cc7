#pragma once
// The filter that decides frame by frame whether the speaker is talking. A
// network read from the character's resources ("*.lstm_vad.nnet", one
// output) scores each feature frame; a two-threshold state machine turns the
// score into speech or pause, every change is raised as the engine event
// "vad_state_change" ("1" speech, "0" pause), and the output ramps towards 1
// in speech and 0 in pause (see speech_pause_ramp.h).
//
// Pins: input "feat" (the network's input dimension, plus one when the first
// value is skipped); output "speech_pause" (1).
// Configuration (root attributes): "n_attack_frames" (default 5) and
// "n_release_frames" (40), the ramp lengths in frames, 0 or more;
// "hysteresis" (1.0), 0 or more: speech above +hysteresis, pause below
// -hysteresis; "use_first_input" (false): whether the network also takes the
// frame's first value (the energy-like coefficient 0). Out-of-range values
// leave the filter invalid with a logged reason.

#include <string>
#include <vector>

#include "filters/nnet/nnet.h"
#include "filters/nnet/speech_pause_ramp.h"
#include "engine/engine_context.h"
#include "engine/filter.h"

namespace pavilion::filters {

class LSTMSpeechDetector : public engine::Filter {
 public:
  explicit LSTMSpeechDetector(const engine::EngineContext& context, engine::FilterConfiguration document = {});

  void drop_frame() override;
  void process_frame() override;
  void reset() override;

  int state() const { return ramp_.state(); }
  const nnet::SpeechRampSettings& rampSettings() const { return ramp_.settings(); }
  bool useFirstInput() const { return useFirstInput_; }

 private:
  // Reads and checks the root attributes; false (logged, invalid) when one
  // is out of range.
  bool readSettings();
  // Reads the network; false (logged, invalid) when it is missing,
  // unreadable or does not give one score.
  bool loadNetwork(const resources::BuildContext& context);

  nnet::Nnet layers_;
  nnet::ChainBuffers chain_;
  nnet::SpeechPauseRamp ramp_;
  bool useFirstInput_ = false;
  bool reportedBadScore_ = false;
  std::vector<float> score_;  // the network's one output
};

}  // namespace pavilion::filters
