/*
 * Holds one offset per channel and no state between frames, so a frame's result depends on that
 * frame alone.
 */
#pragma once
// y_i = x_i + s_i.

#include <istream>
#include <memory>

#include "filters/nnet/layer.h"
#include "filters/nnet/layer_types.h"

namespace pavilion::filters::nnet {

class ShiftLayer : public Layer<float> {
 public:
  explicit ShiftLayer(LayerVector shifts);

  // Reads the record that follows "<AddShift> ".
  static std::unique_ptr<ShiftLayer> read(std::istream& in);

  bool propagate(std::span<const float> input, std::span<float> output) override;
  std::string type_name() const override { return "shift"; }
  bool is_identity() const override;

 private:
  // Its length equals both the input and the output dimension.
  LayerVector shifts_;
};

}  // namespace pavilion::filters::nnet
