/*
 * Scores each feature frame with a network and feeds the score to a ramp object that holds the
 * speech or pause state. The constructor checks the settings before it loads the network, and a
 * failure in either leaves the filter invalid and without pins. In process_frame the order is
 * score, decide, advance: decide may change the state and so raise an event, and advance then
 * gives the output value for the frame. Network and ramp both carry state from frame to frame, so
 * reset clears them together.
 */
#include "filters/lstm_speech_detector.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "logging/log.h"
#include "filters/nnet/network_resource.h"
#include "filters/nnet/nnet_reader.h"

namespace pavilion::filters {
namespace {

const std::string kStateChangeEvent = "vad_state_change";
const std::string kSpeechText = "1";
const std::string kPauseText = "0";

}  // namespace

LSTMSpeechDetector::LSTMSpeechDetector(const engine::EngineContext& context, engine::FilterConfiguration document)
    : engine::Filter(std::move(document)) {
  if (!valid()) return;
  if (!readSettings()) return;
  if (!loadNetwork(context)) return;

  // The pin is one value wider than the network when the first value is left out: a network taking
  // 13 values then gets a pin of 14, and process_frame passes on values 1 to 13.
  const std::int32_t skipped = useFirstInput_ ? 0 : 1;
  add_input(std::make_shared<engine::FloatPin>("feat", engine::Pin::Input, layers_.inputDimension() + skipped,
                                       std::vector<std::string>{}));
  add_output(std::make_shared<engine::FloatPin>("speech_pause", engine::Pin::Output, 1, std::vector<std::string>{}));
  chain_.resizeFor(layers_);
  score_.assign(1, 0.0f);
  setTypeWord("rt_lstm_vad");
}

bool LSTMSpeechDetector::readSettings() {
  nnet::SpeechRampSettings settings;
  settings.attackFrames = intSetting("n_attack_frames", settings.attackFrames);
  settings.releaseFrames = intSetting("n_release_frames", settings.releaseFrames);
  // Kept as a double for the sign test below, since a tiny negative value could round to zero as a
  // float. The finiteness test uses the float, which is what the ramp works with.
  const double hysteresis = realSetting("hysteresis", settings.hysteresis);
  settings.hysteresis = static_cast<float>(hysteresis);
  useFirstInput_ = boolSetting("use_first_input", false);

  const char* reason = nullptr;
  if (settings.attackFrames < 0) {
    reason = "n_attack_frames must be 0 or more.";
  } else if (settings.releaseFrames < 0) {
    // Written as a negated comparison so that NaN, for which every ordered comparison is false, is
    // refused too.
    reason = "n_release_frames must be 0 or more.";
  } else if (!(hysteresis >= 0.0) || !std::isfinite(settings.hysteresis)) {
    // A negative hysteresis would let the two thresholds cross, and the state
    // flip on every frame between them.
    reason = "hysteresis must be a finite number, 0 or more.";
  }
  if (reason != nullptr) {
    PAV_LOG(Error) << "LSTMSpeechDetector: " << reason;
    setValid(false);
    return false;
  }
  ramp_ = nnet::SpeechPauseRamp(settings);
  return true;
}

bool LSTMSpeechDetector::loadNetwork(const resources::BuildContext& context) {
  const resources::ResourcePath found = context.find("*.lstm_vad.nnet");
  if (!found.exists()) {
    PAV_LOG(Error) << "LSTMSpeechDetector: nnet resource not found.";
    setValid(false);
    return false;
  }
  nnet::OpenNetworkResource network(found);
  // Starts as a failure, so an exception from readInto leaves it that way and the check below
  // refuses the network.
  int status = nnet::kNnetUnexpectedToken;
  std::string reason;
  try {
    status = network.readInto(layers_);
  } catch (const std::exception& error) {
    reason = error.what();
    reason.erase(reason.find_last_not_of(" \n") + 1);
  }
  // Gives a reason of its own only when the read succeeded; otherwise the text of a caught
  // exception is kept for the log.
  if (status == nnet::kNnetRead && !layers_.empty() && layers_.outputDimension() != 1) {
    reason = "the network gives " + std::to_string(layers_.outputDimension()) + " values per frame, not one score";
  }
  if (status != nnet::kNnetRead || layers_.empty() || layers_.outputDimension() != 1) {
    PAV_LOG(Error) << "LSTMSpeechDetector: Unable to read nnet from file" << (reason.empty() ? "" : ": ") << reason;
    setValid(false);
    return false;
  }
  return true;
}

void LSTMSpeechDetector::drop_frame() { writeDroppedFrames(); }

void LSTMSpeechDetector::process_frame() {
  const std::vector<float>& features = inputFrame(0).values;
  const std::size_t first = useFirstInput_ ? 0 : 1;
  const auto width = static_cast<std::size_t>(layers_.inputDimension());
  // An exact match is required because subspan does not check its bounds: a shorter frame would
  // let the network read past the end.
  if (features.size() != first + width) {
    throw std::runtime_error("LSTMSpeechDetector: Input frame has " + std::to_string(features.size()) +
                             " values, expected " + std::to_string(first + width) + ".");
  }
  // When the chain yields no output the step ends here, without a decision, a ramp step or an
  // output frame.
  if (!nnet::propagate_chain(layers_, std::span<const float>(features).subspan(first, width), score_, chain_)) return;

  const float score = score_[0];
  if (!std::isfinite(score)) {
    // A frame that is not a number would keep the network's state poisoned
    // for good: the state stays as it is and the network starts afresh.
    if (!reportedBadScore_) {
      PAV_LOG(Warning) << "LSTMSpeechDetector: The network's score is not a finite number; its state is reset.";
      reportedBadScore_ = true;
    }
    layers_.reset();
  } else if (ramp_.decide(score)) {
    raise_event(kStateChangeEvent, ramp_.state() == nnet::SpeechPauseRamp::kSpeech ? kSpeechText : kPauseText);
  }
  // Runs after a bad score as well, so the ramp goes on in the state it had.
  const float value = ramp_.advance();
  // Only a connected output gets a frame, so that a step without one
  // allocates nothing.
  if (outputs()[0]->writer() != nullptr) writeOutput(0, outputs()[0]->make_filled_frame(value));
}

// reportedBadScore_ is left as it is, so the warning about a bad score appears at most once in the
// filter's lifetime, however often it is reset.
void LSTMSpeechDetector::reset() {
  engine::Filter::reset();
  layers_.reset();
  ramp_.reset();
}

}  // namespace pavilion::filters
