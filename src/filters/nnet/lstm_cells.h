#pragma once
// The state and the per-frame cell update shared by the dense and the sparse
// LSTM layer. Gate pre-activations come in four blocks of N values in the
// order cell input (g), input gate (i), forget gate (f), output gate (o).

#include <cstdint>
#include <span>

#include "filters/nnet/layer_types.h"

namespace pavilion::filters::nnet {

// Peephole weights from the cell state into the three gates.
struct LstmPeepholes {
  LayerVector input;
  LayerVector forget;
  LayerVector output;
};

class LstmCells {
 public:
  explicit LstmCells(std::int32_t cells);

  std::int32_t cells() const { return cells_; }
  // 4N: input transform plus bias, filled by the layer before update().
  FrameMap input_gates() { return FrameMap(input_gates_.data(), input_gates_.size()); }
  // 4N: recurrent transform of the previous output, filled by the layer.
  FrameMap recurrent_gates() { return FrameMap(recurrent_gates_.data(), recurrent_gates_.size()); }
  // N: the output of the previous frame.
  const LayerVector& recurrent_output() const { return recurrent_output_; }

  // Combines the gate blocks with the cell state into the new state and the
  // new output (also written to `output`, N values). Without peepholes the
  // gates see no cell state.
  void update(const LstmPeepholes* peepholes, std::span<float> output);
  // Zero cell state and output.
  void reset();

 private:
  std::int32_t cells_;
  LayerVector input_gates_;
  LayerVector recurrent_gates_;
  LayerVector cell_state_;
  LayerVector recurrent_output_;
};

}  // namespace pavilion::filters::nnet
