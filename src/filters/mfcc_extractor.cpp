/*
 * Collects audio in a framer until an analysis window is complete, then turns that window into
 * cepstral coefficients and writes them as one frame. The constructor reads the settings,
 * validates them, and only then builds the framer and the analysis chain from them. Both keep
 * state between steps, so process_frame depends on audio arriving in order, and reset has to renew
 * the two together.
 */
#include "filters/mfcc_extractor.h"

#include <stdexcept>
#include <string>

namespace pavilion::filters {

namespace {

// These indices follow the order of the add_input and add_output calls in the constructor and must
// change with it.
constexpr std::size_t kAttenuate = 0;
constexpr std::size_t kMfccAudioInput = 1;
constexpr std::size_t kMfcc = 0;

}  // namespace

MFCCExtractor::MFCCExtractor(engine::FilterConfiguration document) : engine::Filter(std::move(document)) {
  if (!valid()) return;
  settings_.sample_rate = intSetting("sample_rate", settings_.sample_rate);
  settings_.frameWidthMs = intSetting("frame_width_ms", settings_.frameWidthMs);
  settings_.frameShiftMs = intSetting("frame_shift_ms", settings_.frameShiftMs);
  settings_.numMfcc = intSetting("num_mfcc", settings_.numMfcc);
  settings_.numMel = intSetting("num_mel", settings_.numMel);
  settings_.preemph = realSetting("preemph", settings_.preemph);
  settings_.lifter = intSetting("lifter", settings_.lifter);
  // The floor is set only when the attribute is present. The 0.0 passed as default could not mark
  // a missing one, as it is a possible floor itself.
  if (configuration() != nullptr && configuration()->Attribute("floor_dbfs") != nullptr)
    settings_.floorDbfs = realSetting("floor_dbfs", 0.0);

  // Comes before the framer, the chain and the pins, which all take their sizes from these
  // settings.
  settings_.validate();
  framer_ = std::make_unique<dsp::Framer>(settings_.windowLength(), settings_.hopLength(),
                                     settings_.hopRemainderMillionths());
  chain_ = std::make_unique<dsp::MfccChain>(settings_);

  using Names = std::vector<std::string>;
  add_input(std::make_shared<engine::FloatPin>("attenuate", engine::Pin::Input, 1, Names{}));
  add_input(std::make_shared<engine::FloatPin>("audio", engine::Pin::Input, settings_.samplesPerStep(), Names{}));
  add_output(std::make_shared<engine::FloatPin>("mfcc", engine::Pin::Output, settings_.numMfcc, Names{}));
  setTypeWord("rt_mfcc");
}

void MFCCExtractor::process_frame() {
  const engine::Frame& audio = inputFrame(kMfccAudioInput);
  if (audio.values.empty()) return;
  // Pins without channel names connect whatever their dimensions; audio of
  // another rate would be analysed with the wrong tables.
  if (audio.values.size() != static_cast<std::size_t>(settings_.samplesPerStep()))
    throw std::runtime_error("MFCCExtractor: an audio frame of " +
                             std::to_string(audio.values.size()) + " samples reached an input of " +
                             std::to_string(settings_.samplesPerStep()) + " samples.");
  samples_.assign(audio.values.begin(), audio.values.end());

  // With nothing connected the samples keep their level, as if the gain were 1. An empty gain
  // frame has the same effect.
  if (inputs()[kAttenuate]->hasLivePeer()) {
    const engine::Frame& attenuate = inputFrame(kAttenuate);
    if (!attenuate.values.empty()) {
      const double gain = attenuate.values.front();
      for (double& sample : samples_) sample *= gain;
    }
  }

  framer_->push(samples_.data(), static_cast<int>(samples_.size()));
  // While the first window is still filling, cut yields nothing and the step ends without an
  // output frame.
  if (framer_->cut(window_)) {
    chain_->analyse(window_, coefficients_);
    const engine::Pin& mfcc = *outputs()[kMfcc];
    if (coefficients_.size() == static_cast<std::size_t>(mfcc.dimension())) {
      engine::FramePtr frame = mfcc.framePool().acquire();
      frame->values.assign(coefficients_.begin(), coefficients_.end());
      // The new frame takes over the dropped mark of the audio frame that completed the window.
      frame->dropped = audio.dropped;
      finished_.push(std::move(frame));
    }
    // Only the first window of a step is analysed; the framer skips the rest.
    while (framer_->cut(window_)) {
    }
  }

  if (!finished_.empty()) writeOutput(kMfcc, finished_.pop());
}

void MFCCExtractor::drop_frame() { writeDroppedFrames(); }

void MFCCExtractor::reset() {
  engine::Filter::reset();
  finished_.clear();
  if (!framer_) return;  // invalid filter: nothing was built
  framer_->reset();
  // Built anew from the unchanged settings, so nothing the old chain held reaches the audio after
  // the reset.
  chain_ = std::make_unique<dsp::MfccChain>(settings_);
}

}  // namespace pavilion::filters
