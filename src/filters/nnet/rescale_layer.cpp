/*
 * Multiplies each channel by its own factor, with the number of factors read from the record
 * fixing both dimensions.
 */
#include "filters/nnet/rescale_layer.h"

#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {

// The base is initialised first, so size() is taken before the vector is moved from.
RescaleLayer::RescaleLayer(LayerVector scales)
    : Layer<float>(static_cast<std::int32_t>(scales.size()), static_cast<std::int32_t>(scales.size())),
      scales_(std::move(scales)) {}

std::unique_ptr<RescaleLayer> RescaleLayer::read(std::istream& in) {
  return std::make_unique<RescaleLayer>(readElementwiseRecord(in, "RescaleLayer"));
}

bool RescaleLayer::propagate(std::span<const float> input, std::span<float> output) {
  FrameMap(output.data(), scales_.size()) = scales_.cwiseProduct(ConstFrameMap(input.data(), scales_.size()));
  return true;
}

// Deviations are summed without sign: factors 1.1 and 0.9 give about 0.2 and do not cancel out.
bool RescaleLayer::is_identity() const {
  return (1.0f - scales_.array()).abs().sum() < kIdentityThreshold;
}

}  // namespace pavilion::filters::nnet
