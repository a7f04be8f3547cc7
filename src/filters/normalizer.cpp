/*
 * Normalises feature frames with sliding statistics seeded from a resource. The constructor reads
 * settings, loads the prior statistics, builds cmvn_ and only then adds pins, whose width comes
 * from those statistics. For each step, process_frame decides whether the frame may update the
 * statistics, normalises it and writes it to a pooled frame. cmvn_ stays null when setup stops
 * early.
 */
#include "filters/normalizer.h"

#include <stdexcept>
#include <string>

#include "logging/log.h"
#include "filters/cmvn_stats.h"

namespace pavilion::filters {

namespace {

// These indices match the order in which the constructor adds the pins, so the two must change
// together.
constexpr std::size_t kActivation = 0;
constexpr std::size_t kFeatures = 1;
constexpr std::size_t kNormalized = 0;
constexpr const char* kStatsPattern = "*.cmvn_stats";

}  // namespace

Normalizer::Normalizer(const engine::EngineContext& context, engine::FilterConfiguration document)
    : engine::Filter(std::move(document)) {
  if (!valid()) return;
  // Without a configuration the member defaults of 10000, 600 and true stay in force.
  if (configuration() != nullptr) {
    maxWindow_ = intSetting("max_window", 0);
    minWindow_ = intSetting("min_window", 0);
    normalizeVariance_ = boolSetting("normalize_variance", false);
  }

  resources::ResourcePath path = context.find(kStatsPattern);
  if (!path.exists()) {
    PAV_LOG(Error) << "Normalizer: statistics resource " << kStatsPattern << " not found.";
    setValid(false);
    return;
  }
  dsp::Statistics prior;
  try {
    // Throwing here sends a failed open through the same handler as unreadable statistics, which
    // closes the path, logs and marks the filter invalid.
    if (path.open(resources::kOpenRead) != resources::StatusOk || !path.inputStream())
      throw std::runtime_error("cannot open " + path.fullName() + ".\n");
    prior = readCmvnStats(*path.inputStream());
    path.close();
  } catch (const std::exception& error) {
    path.close();
    PAV_LOG(Error) << "Normalizer: " << path.fullName() << ": " << error.what();
    setValid(false);
    return;
  }
  // Stands outside the try block, so an exception over unworkable windows reaches the caller and
  // does not just invalidate the filter.
  cmvn_ = std::make_unique<dsp::SlidingCmvn>(std::move(prior), minWindow_, maxWindow_);

  const int dimension = cmvn_->dimension();
  using Names = std::vector<std::string>;
  add_input(std::make_shared<engine::FloatPin>("norm_activation_input", engine::Pin::Input, 1, Names{}));
  add_input(std::make_shared<engine::FloatPin>("unnormalized_input", engine::Pin::Input, dimension, Names{}));
  add_output(std::make_shared<engine::FloatPin>("normalized_output", engine::Pin::Output, dimension, Names{}));
  setTypeWord("rt_norm");
}

// A connected activation input lets the frame update the statistics unless
// its value is below 0.5 (NaN updates).
bool Normalizer::shouldUpdate() {
  if (!inputs()[kActivation]->hasLivePeer()) return true;
  const engine::Frame& activation = inputFrame(kActivation);
  return activation.values.empty() || !(activation.values.front() < 0.5f);
}

void Normalizer::process_frame() {
  const bool update = shouldUpdate();
  const engine::Frame& features = inputFrame(kFeatures);
  if (features.values.empty()) return;
  // Pins without channel names connect whatever their dimensions; a frame of
  // another size must not reach the statistics.
  if (features.values.size() != static_cast<std::size_t>(cmvn_->dimension()))
    throw std::runtime_error("Normalizer: a frame of " + std::to_string(features.values.size()) +
                             " values reached statistics of dimension " +
                             std::to_string(cmvn_->dimension()) + ".");
  input_.assign(features.values.begin(), features.values.end());
  // Updating comes before normalising, so an admitted frame already counts in the statistics
  // applied to it.
  if (update) cmvn_->update(input_.data());
  output_.resize(input_.size());
  cmvn_->normalise(input_.data(), normalizeVariance_, output_.data());
  engine::FramePtr frame = outputs()[kNormalized]->framePool().acquire();
  frame->values.assign(output_.begin(), output_.end());
  writeOutput(kNormalized, std::move(frame));
}

void Normalizer::drop_frame() { writeDroppedFrames(); }

void Normalizer::reset() {
  engine::Filter::reset();
  // An invalid filter has no statistics to reset.
  if (cmvn_) cmvn_->reset();
}

}  // namespace pavilion::filters
