#pragma once
// y = W x + b with a sparse weight matrix and a sparse bias: only stored
// entries are multiplied and added.

#include <istream>
#include <memory>

#include "filters/nnet/layer.h"
#include "filters/nnet/layer_types.h"

namespace pavilion::filters::nnet {

class SparseAffineTransformLayer : public Layer<float> {
 public:
  // weights: output x input; bias: of size output.
  SparseAffineTransformLayer(SparseLayerMatrix weights, SparseLayerVector bias);

  // Reads the record that follows "<SparseAffineTransform> ".
  static std::unique_ptr<SparseAffineTransformLayer> read(std::istream& in);

  bool propagate(std::span<const float> input, std::span<float> output) override;
  std::string type_name() const override { return "affine_transform"; }
  bool is_identity() const override;

 private:
  SparseLayerMatrix weights_;
  SparseLayerVector bias_;
};

}  // namespace pavilion::filters::nnet
