/*
 * Runs each cepstral frame through one chain of layers, in which an optional amplifier network
 * sits directly behind the main network. The constructor loads the networks, adds the pins and
 * sizes the buffers; if loading the main network fails, it stops before adding a pin. For each
 * step process_frame scales the input, runs the chain with a tap that saves the main network's
 * output, and mixes that with the chain's final output. The mixing weights come from an atomic
 * magnitude, the one value that command and process_frame share.
 */
#include "filters/lstm_motion_synthesizer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

#include "logging/log.h"
#include "filters/nnet/network_resource.h"
#include "filters/nnet/nnet_reader.h"

namespace pavilion::filters {

LSTMMotionSynthesizer::LSTMMotionSynthesizer(const engine::EngineContext& context, engine::FilterConfiguration document)
    : engine::Filter(std::move(document)) {
  if (!valid()) return;
  energyScale_ = static_cast<float>(realSetting("energy_scale", 1.0));
  if (!loadMainNetwork(context)) return;

  // With an amplifier loaded this is the amplifier's output dimension. It still fits the main
  // network's target names and savedOutput_, because loadAmplifier keeps an amplifier only when
  // both dimensions agree.
  const std::int32_t motionDimension = layers_.outputDimension();
  // process_frame reads the cepstra as input 1, so this pin has to be added before the one below.
  add_input(std::make_shared<engine::FloatPin>("lstm_speech_pause", engine::Pin::Input, 1, std::vector<std::string>{}));
  add_input(std::make_shared<engine::FloatPin>("normalized_mfcc", engine::Pin::Input, layers_.inputDimension(),
                                       std::vector<std::string>{}));
  add_output(std::make_shared<engine::FloatPin>("motion", engine::Pin::Output, motionDimension, targetNames_));

  chain_.resizeFor(layers_);
  savedOutput_.assign(static_cast<std::size_t>(motionDimension), 0.0f);
  input_.assign(static_cast<std::size_t>(layers_.inputDimension()), 0.0f);
  output_.assign(static_cast<std::size_t>(motionDimension), 0.0f);

  add_command_name("speech_magnitude");
  add_command_name("get_speech_magnitude");
  setTypeWord("rt_lstm_msynth");
}

bool LSTMMotionSynthesizer::loadMainNetwork(const resources::BuildContext& context) {
  const resources::ResourcePath found = context.find("*.lstm_msynth.nnet");
  if (!found.exists()) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: nnet resource not found.";
    setValid(false);
    return false;
  }
  nnet::OpenNetworkResource main(found);
  if (main.readInto(layers_) != nnet::kNnetRead) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: Unable to read nnet from file";
    setValid(false);
    return false;
  }
  if (layers_.empty()) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: The nnet has no layers.";
    setValid(false);
    return false;
  }
  // Must be taken before loadAmplifier appends to the same layers_. With 3 main layers it is 2; an
  // amplifier of 2 layers makes the chain 5 long, yet the tap stays at layer 2, and a rejected
  // amplifier is cut back to 2 + 1 = 3 layers.
  mainLastIndex_ = static_cast<std::int32_t>(layers_.size()) - 1;
  loadAmplifier(context, layers_.outputDimension());
  if (nnet::read_target_names(*main.stream(), targetNames_) != nnet::kNnetRead) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: Unable to read target names from nnet file";
    setValid(false);
    return false;
  }
  return true;
}

void LSTMMotionSynthesizer::loadAmplifier(const resources::BuildContext& context, std::int32_t mainOutputDimension) {
  resources::ResourcePath found = context.find("*.lstm_amplifier.nnet");
  if (!found.exists()) found = context.find("*.lstm_shoutifier.nnet");
  amplified_ = false;
  if (!found.exists()) {
    PAV_LOG(Info) << "*amplified* resource not found.";
    return;
  }
  nnet::OpenNetworkResource amplifier(found);
  // The amplifier is optional: one that cannot be read, including a layer
  // record that does not parse or a first layer that does not take the main
  // network's output, leaves the main motion.
  int status = nnet::kNnetUnexpectedToken;
  std::string reason;
  try {
    status = amplifier.readInto(layers_);
  } catch (const std::exception& error) {
    reason = error.what();
    // Trims trailing blanks and newlines for the log line. If the text has nothing else, the
    // search gives npos, npos + 1 wraps to 0 and the whole reason is erased.
    reason.erase(reason.find_last_not_of(" \n") + 1);
  }
  // The blend weighs main and amplified motion channel by channel, so the
  // amplifier must give as many channels as the main network.
  if (status == nnet::kNnetRead && layers_.outputDimension() == mainOutputDimension) {
    amplified_ = true;
    return;
  }
  PAV_LOG(Error) << "Unable to load *amplified* resource from file" << (reason.empty() ? "" : ": ") << reason;
  // Layers of a partly read amplifier must not run after the main network.
  layers_.truncate(static_cast<std::size_t>(mainLastIndex_) + 1);
}

void LSTMMotionSynthesizer::drop_frame() { writeDroppedFrames(); }

void LSTMMotionSynthesizer::process_frame() {
  const std::vector<float>& cepstra = inputFrame(1).values;
  // input_ was sized once from the network, so a longer frame would make the copy below write past
  // its end.
  if (cepstra.size() != input_.size()) {
    throw std::runtime_error("LSTMMotionSynthesizer: Input frame has " + std::to_string(cepstra.size()) +
                             " values, the network takes " + std::to_string(input_.size()) + ".");
  }
  std::copy(cepstra.begin(), cepstra.end(), input_.begin());
  if (!input_.empty()) input_[0] *= energyScale_;
  // Index -1 stands for no tap: without an amplifier the chain's output already is the main
  // motion, and blend is not called.
  const nnet::ChainTap tap{amplified_ ? mainLastIndex_ : -1, savedOutput_};
  if (!nnet::propagate_chain(layers_, input_, output_, chain_, tap)) return;
  if (amplified_) blend(output_);
  writeOutput(0, outputs()[0]->make_frame(std::span<const float>(output_)));
}

void LSTMMotionSynthesizer::blend(std::span<float> amplifiedMotion) const {
  // Loaded once, so that both weights come from the same magnitude even if a command stores a new
  // one meanwhile.
  const float m = speechMagnitude_.load();
  // The main weight rises to 1 at magnitude 1 and falls back to 0 at 2, while the amplified weight
  // starts at 1. Magnitude 0.5 gives weights 0.5 and 0, 1.5 gives 0.5 and 0.5, and 3 gives 0 and
  // 2. Below 0 both are 0; from 11 upwards the amplified weight stays at 10.
  const float mainWeight = std::clamp(m, 0.0f, 1.0f) - std::clamp(m - 1.0f, 0.0f, 1.0f);
  const float amplifiedWeight = std::clamp(m - 1.0f, 0.0f, 10.0f);
  for (std::size_t k = 0; k < amplifiedMotion.size(); ++k) {
    amplifiedMotion[k] = mainWeight * savedOutput_[k] + amplifiedWeight * amplifiedMotion[k];
  }
}

void LSTMMotionSynthesizer::reset() {
  layers_.reset();
  engine::Filter::reset();
}

void LSTMMotionSynthesizer::command(const std::string& name, engine::CommandValue& value) {
  if (name == "speech_magnitude") {
    const double* given = std::get_if<double>(&value);
    const float magnitude = given != nullptr ? static_cast<float>(*given) : 0.0f;
    // A value that is not a double, or not finite, leaves the old magnitude in place. The range is
    // not checked here because blend clamps it.
    if (given == nullptr || !std::isfinite(magnitude)) {
      PAV_LOG(Warning) << "LSTMMotionSynthesizer: Ignoring speech magnitude "
                       << (given != nullptr ? std::to_string(*given)
                                            : std::string("that is not a number"));
      return;
    }
    speechMagnitude_.store(magnitude);
  } else if (name == "get_speech_magnitude") {
    value = static_cast<double>(speechMagnitude_.load());
  }
}

}  // namespace pavilion::filters
