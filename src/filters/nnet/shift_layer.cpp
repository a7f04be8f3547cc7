/*
 * Adds a fixed offset to each channel, with the number of offsets read from the record fixing both
 * dimensions.
 */
#include "filters/nnet/shift_layer.h"

#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {

// The sizes passed to the base are read before the move into shifts_ empties the argument.
ShiftLayer::ShiftLayer(LayerVector shifts)
    : Layer<float>(static_cast<std::int32_t>(shifts.size()), static_cast<std::int32_t>(shifts.size())),
      shifts_(std::move(shifts)) {}

std::unique_ptr<ShiftLayer> ShiftLayer::read(std::istream& in) {
  return std::make_unique<ShiftLayer>(readElementwiseRecord(in, "ShiftLayer"));
}

bool ShiftLayer::propagate(std::span<const float> input, std::span<float> output) {
  FrameMap(output.data(), shifts_.size()) = ConstFrameMap(input.data(), shifts_.size()) + shifts_;
  return true;
}

// Absolute values keep opposite shifts from cancelling: 0.5 and -0.5 sum to 1, not 0.
bool ShiftLayer::is_identity() const { return shifts_.cwiseAbs().sum() < kIdentityThreshold; }

}  // namespace pavilion::filters::nnet
