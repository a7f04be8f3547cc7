#pragma once
// A dense LSTM layer with peepholes; its output is the cell output itself.

#include <istream>
#include <memory>

#include "filters/nnet/layer.h"
#include "filters/nnet/layer_types.h"
#include "filters/nnet/lstm_cells.h"

namespace pavilion::filters::nnet {

class LstmLayer : public Layer<float> {
 public:
  // input_weights: 4N x input; recurrent_weights: 4N x N; bias: 4N;
  // peepholes: N each. Gate blocks in the order g, i, f, o.
  LstmLayer(LayerMatrix inputWeights, LayerMatrix recurrentWeights, LayerVector bias,
            LstmPeepholes peepholes);

  // Reads the record that follows "<LstmProjectedStreams> ".
  static std::unique_ptr<LstmLayer> read(std::istream& in);

  bool propagate(std::span<const float> input, std::span<float> output) override;
  std::string type_name() const override { return "lstm"; }
  void reset() override { cells_.reset(); }
  bool is_identity() const override { return false; }

 private:
  LayerMatrix inputWeights_;
  LayerMatrix recurrentWeights_;
  LayerVector bias_;
  LstmPeepholes peepholes_;
  LstmCells cells_;
};

}  // namespace pavilion::filters::nnet
