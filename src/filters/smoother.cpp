/*
 * Turns each incoming frame into a weighted sum of the recent ones, channel by channel. The
 * constructor checks the settings and creates the pins; settle builds the weights, history and
 * scratch once the channel count is known, and process_frame needs all three. prepare settles
 * early when the input already has a dimension, otherwise the first frame does it.
 */
#include "filters/smoother.h"

#include <stdexcept>
#include <string>

#include "logging/log.h"
#include "filters/dsp/causal_polynomial_fit.h"

namespace pavilion::filters {

namespace {

constexpr std::size_t kRough = 0;
constexpr std::size_t kSmoothed = 0;

}  // namespace

Smoother::Smoother(engine::FilterConfiguration document) : engine::Filter(std::move(document)) {
  if (!valid()) return;
  order_ = intSetting("order", order_);
  numFrames_ = intSetting("num_frames", numFrames_);
  if (order_ < 0 || order_ > kMaxOrder) {
    PAV_LOG(Error) << "Smoother: \"order\" must lie in [0, " << kMaxOrder << "] (got " << order_
                   << ").";
    setValid(false);
    return;
  }
  // A polynomial of degree n has n + 1 coefficients, so order 2 needs at least 3 frames.
  if (numFrames_ < order_ + 1 || numFrames_ > kMaxFrames) {
    PAV_LOG(Error) << "Smoother: \"num_frames\" must lie in [order + 1, " << kMaxFrames << "] = ["
                   << order_ + 1 << ", " << kMaxFrames << "] (got " << numFrames_
                   << "); a shorter window cannot determine a polynomial of degree " << order_
                   << ".";
    setValid(false);
    return;
  }
  add_input(std::make_shared<engine::FloatPin>("rough_input", engine::Pin::Input));
  add_output(std::make_shared<engine::FloatPin>("smoothed_output", engine::Pin::Output));
  setTypeWord("rt_smooth");
}

void Smoother::settle(int dimension) {
  // The weights depend on the settings alone, so settling again for another channel count keeps
  // them, while the history starts afresh.
  if (weights_.empty()) weights_ = dsp::causalPolynomialWeights(order_, numFrames_);
  history_ = std::make_unique<engine::RingBuffer<double>>(numFrames_, dimension);
  scratch_.assign(static_cast<std::size_t>(dimension), 0.0);
}

void Smoother::prepare() {
  if (inputs().empty()) return;
  const int dimension = inputs()[kRough]->dimension();
  if (dimension > 0) settle(dimension);
}

void Smoother::process_frame() {
  // The input frame becomes the output frame: a step allocates nothing.
  engine::FramePtr frame;
  inputs()[kRough]->reader()->take(frame);
  if (!frame || frame->values.empty()) return;
  const auto dimension = static_cast<int>(frame->values.size());
  // A filter driven without an engine settles on its first frame.
  if (!history_) settle(dimension);
  if (dimension != history_->dimension())
    throw std::runtime_error("Smoother: a frame of " + std::to_string(dimension) +
                             " values reached a history of " +
                             std::to_string(history_->dimension()) + " channels.");

  std::copy(frame->values.begin(), frame->values.end(), scratch_.begin());
  // The scratch first carries the frame widened from float to double, then is cleared to gather
  // the sums, so the insert must come before the fill.
  history_->insert(scratch_.data(), 1, dimension);
  std::fill(scratch_.begin(), scratch_.end(), 0.0);
  // With order 0 and 4 frames the fit is the plain mean: each weight is 0.25, and the values 1, 2,
  // 3, 6 give 3.
  for (int age = 0; age < numFrames_; ++age) {
    const double weight = weights_[static_cast<std::size_t>(age)];
    const double* past = history_->at(age);
    for (int c = 0; c < dimension; ++c) scratch_[static_cast<std::size_t>(c)] += weight * past[c];
  }
  for (int c = 0; c < dimension; ++c) {
    const double y = scratch_[static_cast<std::size_t>(c)];
    frame->values[static_cast<std::size_t>(c)] =
        y >= 0.0 ? static_cast<float>(y) : 0.0f;  // NaN too
  }
  frame->dropped = false;
  writeOutput(kSmoothed, std::move(frame));
}

void Smoother::drop_frame() { writeDroppedFrames(); }

void Smoother::reset() {
  // There is no history before settling. The weights stay, as they hold nothing of the signal.
  if (history_) history_->reset();
  engine::Filter::reset();
}

}  // namespace pavilion::filters
