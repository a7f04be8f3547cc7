#pragma once
// Joins frames from around the current time into one output frame: one
// block of input values per offset, in file order. Positive offsets look
// ahead, so the layer delays its output by the largest offset.

#include <cstdint>
#include <istream>
#include <memory>
#include <vector>

#include "filters/nnet/layer.h"

namespace pavilion::filters::nnet {

class SpliceLayer : public Layer<float> {
 public:
  // Offsets must not be empty and their largest value must be >= 0.
  SpliceLayer(std::int32_t inputDimension, std::vector<std::int32_t> offsets);

  // Reads the record that follows "<Splice> ".
  static std::unique_ptr<SpliceLayer> read(std::istream& in);

  bool propagate(std::span<const float> input, std::span<float> output) override;
  std::string type_name() const override { return "splice"; }
  void reset() override { inserted_ = 0; }
  bool is_identity() const override;

  // Frames of delay: the largest offset.
  std::int32_t latency() const { return latency_; }

 private:
  // The frame inserted `back` frames before the newest.
  const float* historyAt(std::int64_t back) const;
  void insert(std::span<const float> frame);

  std::vector<std::int32_t> offsets_;
  std::int32_t latency_;
  std::int64_t capacity_;
  std::vector<float> history_;  // capacity_ frames
  std::int64_t inserted_ = 0;   // frames since the last reset
};

}  // namespace pavilion::filters::nnet
