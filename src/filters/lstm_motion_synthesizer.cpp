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
  energy_scale_ = static_cast<float>(real_setting("energy_scale", 1.0));
  if (!load_main_network(context)) return;

  const std::int32_t motion_dimension = layers_.output_dimension();
  add_input(std::make_shared<engine::FloatPin>("lstm_speech_pause", engine::Pin::Input, 1, std::vector<std::string>{}));
  add_input(std::make_shared<engine::FloatPin>("normalized_mfcc", engine::Pin::Input, layers_.input_dimension(),
                                       std::vector<std::string>{}));
  add_output(std::make_shared<engine::FloatPin>("motion", engine::Pin::Output, motion_dimension, target_names_));

  chain_.resize_for(layers_);
  saved_output_.assign(static_cast<std::size_t>(motion_dimension), 0.0f);
  input_.assign(static_cast<std::size_t>(layers_.input_dimension()), 0.0f);
  output_.assign(static_cast<std::size_t>(motion_dimension), 0.0f);

  add_command_name("speech_magnitude");
  add_command_name("get_speech_magnitude");
  set_type_word("rt_lstm_msynth");
}

bool LSTMMotionSynthesizer::load_main_network(const resources::BuildContext& context) {
  const resources::ResourcePath found = context.find("*.lstm_msynth.nnet");
  if (!found.exists()) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: nnet resource not found.";
    setValid(false);
    return false;
  }
  nnet::OpenNetworkResource main(found);
  if (main.read_into(layers_) != nnet::kNnetRead) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: Unable to read nnet from file";
    setValid(false);
    return false;
  }
  if (layers_.empty()) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: The nnet has no layers.";
    setValid(false);
    return false;
  }
  main_last_index_ = static_cast<std::int32_t>(layers_.size()) - 1;
  load_amplifier(context, layers_.output_dimension());
  if (nnet::read_target_names(*main.stream(), target_names_) != nnet::kNnetRead) {
    PAV_LOG(Error) << "LSTMMotionSynthesizer: Unable to read target names from nnet file";
    setValid(false);
    return false;
  }
  return true;
}

void LSTMMotionSynthesizer::load_amplifier(const resources::BuildContext& context, std::int32_t main_output_dimension) {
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
    status = amplifier.read_into(layers_);
  } catch (const std::exception& error) {
    reason = error.what();
    reason.erase(reason.find_last_not_of(" \n") + 1);
  }
  // The blend weighs main and amplified motion channel by channel, so the
  // amplifier must give as many channels as the main network.
  if (status == nnet::kNnetRead && layers_.output_dimension() == main_output_dimension) {
    amplified_ = true;
    return;
  }
  PAV_LOG(Error) << "Unable to load *amplified* resource from file" << (reason.empty() ? "" : ": ") << reason;
  // Layers of a partly read amplifier must not run after the main network.
  layers_.truncate(static_cast<std::size_t>(main_last_index_) + 1);
}

void LSTMMotionSynthesizer::drop_frame() { write_dropped_frames(); }

void LSTMMotionSynthesizer::process_frame() {
  const std::vector<float>& cepstra = input_frame(1).values;
  if (cepstra.size() != input_.size()) {
    throw std::runtime_error("LSTMMotionSynthesizer: Input frame has " + std::to_string(cepstra.size()) +
                             " values, the network takes " + std::to_string(input_.size()) + ".");
  }
  std::copy(cepstra.begin(), cepstra.end(), input_.begin());
  if (!input_.empty()) input_[0] *= energy_scale_;
  const nnet::ChainTap tap{amplified_ ? main_last_index_ : -1, saved_output_};
  if (!nnet::propagate_chain(layers_, input_, output_, chain_, tap)) return;
  if (amplified_) blend(output_);
  write_output(0, outputs()[0]->make_frame(std::span<const float>(output_)));
}

void LSTMMotionSynthesizer::blend(std::span<float> amplified_motion) const {
  const float m = speech_magnitude_.load();
  const float main_weight = std::clamp(m, 0.0f, 1.0f) - std::clamp(m - 1.0f, 0.0f, 1.0f);
  const float amplified_weight = std::clamp(m - 1.0f, 0.0f, 10.0f);
  for (std::size_t k = 0; k < amplified_motion.size(); ++k) {
    amplified_motion[k] = main_weight * saved_output_[k] + amplified_weight * amplified_motion[k];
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
    if (given == nullptr || !std::isfinite(magnitude)) {
      PAV_LOG(Warning) << "LSTMMotionSynthesizer: Ignoring speech magnitude "
                       << (given != nullptr ? std::to_string(*given)
                                            : std::string("that is not a number"));
      return;
    }
    speech_magnitude_.store(magnitude);
  } else if (name == "get_speech_magnitude") {
    value = static_cast<double>(speech_magnitude_.load());
  }
}

}  // namespace pavilion::filters
