/*
 * Holds one factor per channel and carries nothing from one frame to the next, so frames can be
 * processed in any order.
 */
#pragma once
// y_i = s_i x_i.

#include <istream>
#include <memory>

#include "filters/nnet/layer.h"
#include "filters/nnet/layer_types.h"

namespace pavilion::filters::nnet {

class RescaleLayer : public Layer<float> {
 public:
  explicit RescaleLayer(LayerVector scales);

  // Reads the record that follows "<Rescale> ".
  static std::unique_ptr<RescaleLayer> read(std::istream& in);

  bool propagate(std::span<const float> input, std::span<float> output) override;
  std::string type_name() const override { return "rescale"; }
  bool is_identity() const override;

 private:
  // Its length equals both the input and the output dimension.
  LayerVector scales_;
};

}  // namespace pavilion::filters::nnet
