#pragma once
// The filter that turns normalised cepstral frames into motion frames (one
// value per animation target) with an LSTM network read from the
// character's resources, optionally followed by an amplifier network that
// turns ordinary motion into raised-voice motion. The speech magnitude
// blends between silence (0), normal motion (1), amplified motion (2) and
// up to ten times the amplified motion.
//
// Pins: inputs "lstm_speech_pause" (1) and "normalized_mfcc" (the network's
// input dimension); output "motion" (one channel per target name).
// Commands (data: std::string*): "speech_magnitude" sets the magnitude from
// the text's leading number; "get_speech_magnitude" writes it with "%f".
// Configuration: "energy_scale" (default 1) multiplies cepstral coefficient 0
// before the network.

#include <atomic>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "filters/nnet/nnet.h"
#include "engine/engine_context.h"
#include "engine/filter.h"

namespace pavilion::filters {

class LSTMMotionSynthesizer : public engine::Filter {
 public:
  explicit LSTMMotionSynthesizer(const engine::EngineContext& context, engine::FilterConfiguration document = {});

  void drop_frame() override;
  void process_frame() override;
  void reset() override;
  void command(const std::string& name, engine::CommandValue& value) override;

  bool amplified() const { return amplified_; }
  float speechMagnitude() const { return speechMagnitude_.load(); }
  float energyScale() const { return energyScale_; }
  const std::vector<std::string>& targetNames() const { return targetNames_; }

 private:
  // Reads the main network and its target names; false (logged, invalid)
  // when either is missing or unreadable.
  bool loadMainNetwork(const resources::BuildContext& context);
  // Appends the amplifier network when the character has one.
  void loadAmplifier(const resources::BuildContext& context, std::int32_t mainOutputDimension);
  // Weighs the main and the amplified motion by the speech magnitude.
  void blend(std::span<float> amplifiedMotion) const;

  nnet::Nnet layers_;
  std::int32_t mainLastIndex_ = -1;
  bool amplified_ = false;
  std::atomic<float> speechMagnitude_{1.0f};
  float energyScale_ = 1.0f;
  std::vector<std::string> targetNames_;
  nnet::ChainBuffers chain_;
  std::vector<float> savedOutput_;  // the main network's output, for blending
  std::vector<float> input_;         // the scaled input frame
  std::vector<float> output_;        // the chain's output
};

}  // namespace pavilion::filters
