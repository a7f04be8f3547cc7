/*
 * Joins several frames into one by keeping recent input in a ring buffer. insert stores each frame
 * at its running number modulo capacity_, and historyAt counts back from the newest one. propagate
 * inserts first, and produces output only once the furthest look-ahead frame has arrived.
 */
#include "filters/nnet/splice_layer.h"

#include <algorithm>
#include <stdexcept>

#include "resources/binary_reader.h"
#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {
namespace {

// Offsets reaching further than this many frames are refused: they would
// only serve to make the history enormous. The history as a whole (frames
// times input values) may hold as many values as the largest layer frame.
constexpr std::int64_t kMaxOffsetSpan = 10000;
constexpr std::int64_t kMaxHistoryValues = kMaxLayerDimension;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// The product is formed in 64 bits and may lose bits in the cast; the constructor repeats it
// uncast and throws when it exceeds the limit.
std::int32_t splicedDimension(std::int32_t inputDimension, const std::vector<std::int32_t>& offsets) {
  return static_cast<std::int32_t>(inputDimension * static_cast<std::int64_t>(offsets.size()));
}

}  // namespace

SpliceLayer::SpliceLayer(std::int32_t inputDimension, std::vector<std::int32_t> offsets)
    : Layer<float>(inputDimension, splicedDimension(inputDimension, offsets)), offsets_(std::move(offsets)) {
  if (offsets_.empty()) fail("SpliceLayer: Could not read offsets from file.\n");
  const auto [smallest, largest] = std::minmax_element(offsets_.begin(), offsets_.end());
  latency_ = *largest;
  if (latency_ < 0) fail("SpliceLayer: The highest offset must be non-negative.\n");
  // Offsets -2, 0 and 3 need 3 + 2 + 1 = 6 frames. With positive offsets alone, such as 1 and 2,
  // the minimum counts as 0, giving 3.
  capacity_ = std::int64_t{latency_} - std::min(0, *smallest) + 1;
  if (capacity_ > kMaxOffsetSpan || capacity_ * std::max(inputDimension, 0) > kMaxHistoryValues) {
    fail("SpliceLayer: Offsets span too many frames.\n");
  }
  if (std::int64_t{inputDimension} * static_cast<std::int64_t>(offsets_.size()) > kMaxLayerDimension) {
    fail("SpliceLayer: Unexpected output dimension.\n");
  }
  history_.resize(static_cast<std::size_t>(capacity_ * inputDimension));
}

std::unique_ptr<SpliceLayer> SpliceLayer::read(std::istream& in) {
  const LayerDimensions dimensions = readLayerDimensions(in, "SpliceLayer");
  std::vector<std::int32_t> offsets;
  try {
    offsets = resources::readIntVector(in, false);
  } catch (const std::runtime_error&) {
    fail("SpliceLayer: Could not read offsets from file.\n");
  }
  auto layer = std::make_unique<SpliceLayer>(dimensions.input, std::move(offsets));
  if (layer->outputDimension() != dimensions.output) fail("SpliceLayer: Unexpected output dimension.\n");
  return layer;
}

bool SpliceLayer::propagate(std::span<const float> input, std::span<float> output) {
  insert(input);
  // With a latency of 2 the first two calls return false, and the third gives the output for the
  // first frame.
  if (inserted_ - 1 < latency_) return false;
  const auto block = static_cast<std::size_t>(inputDimension());
  for (std::size_t k = 0; k < offsets_.size(); ++k) {
    // Example with offsets -1, 0, 1 on the second call: the distances back are 2, 1 and 0, so the
    // output is first frame, first frame, second frame.
    const float* source = historyAt(std::int64_t{latency_} - offsets_[k]);
    std::copy(source, source + block, output.begin() + static_cast<std::ptrdiff_t>(k * block));
  }
  return true;
}

bool SpliceLayer::is_identity() const {
  return Layer<float>::is_identity() && offsets_.size() == 1 && offsets_[0] == 0;
}

void SpliceLayer::insert(std::span<const float> frame) {
  const auto block = static_cast<std::size_t>(inputDimension());
  // Filling every slot here also overwrites old frames after a reset, which only sets the count to
  // 0.
  if (inserted_ == 0) {
    // Frames before the first read as the first frame.
    for (std::int64_t slot = 0; slot < capacity_; ++slot) {
      std::copy(frame.begin(), frame.end(), history_.begin() + static_cast<std::ptrdiff_t>(slot * block));
    }
  } else {
    const std::int64_t slot = inserted_ % capacity_;
    std::copy(frame.begin(), frame.end(), history_.begin() + static_cast<std::ptrdiff_t>(slot * block));
  }
  ++inserted_;
}

const float* SpliceLayer::historyAt(std::int64_t back) const {
  const std::int64_t newest = inserted_ - 1;
  // Adding capacity_ keeps the left operand of the last remainder positive: newest 1, back 2 and
  // capacity 3 give slot 2.
  const std::int64_t slot = (newest - back % capacity_ + capacity_) % capacity_;
  return history_.data() + slot * inputDimension();
}

}  // namespace pavilion::filters::nnet
