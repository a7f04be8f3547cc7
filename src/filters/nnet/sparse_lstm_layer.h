#pragma once
// An LSTM layer with sparse input and recurrent weights and a sparse bias,
// without peepholes.

#include <istream>
#include <memory>

#include "filters/nnet/layer.h"
#include "filters/nnet/layer_types.h"
#include "filters/nnet/lstm_cells.h"

namespace pavilion::filters::nnet {

class SparseLstmLayer : public Layer<float> {
 public:
  // input_weights: 4N x input; recurrent_weights: 4N x N; bias: of size 4N.
  SparseLstmLayer(SparseLayerMatrix inputWeights, SparseLayerMatrix recurrentWeights, SparseLayerVector bias);

  // Reads the record that follows "<SparseLstmProjectedStreams> ".
  static std::unique_ptr<SparseLstmLayer> read(std::istream& in);

  bool propagate(std::span<const float> input, std::span<float> output) override;
  std::string type_name() const override { return "lstm"; }
  void reset() override { cells_.reset(); }
  bool is_identity() const override { return false; }

 private:
  SparseLayerMatrix inputWeights_;
  SparseLayerMatrix recurrentWeights_;
  SparseLayerVector bias_;
  LstmCells cells_;
};

}  // namespace pavilion::filters::nnet
