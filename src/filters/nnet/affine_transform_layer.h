#pragma once
// y = W x + b with a dense weight matrix.

#include <istream>
#include <memory>

#include "filters/nnet/layer.h"
#include "filters/nnet/layer_types.h"

namespace pavilion::filters::nnet {

class AffineTransformLayer : public Layer<float> {
 public:
  // weights: output x input; bias: output values.
  AffineTransformLayer(LayerMatrix weights, LayerVector bias);

  // Reads the record that follows "<AffineTransform> ".
  static std::unique_ptr<AffineTransformLayer> read(std::istream& in);

  bool propagate(std::span<const float> input, std::span<float> output) override;
  std::string type_name() const override { return "affine_transform"; }
  bool is_identity() const override;

 private:
  LayerMatrix weights_;
  LayerVector bias_;
};

}  // namespace pavilion::filters::nnet
