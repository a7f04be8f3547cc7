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
  FrameMap inputGates() { return FrameMap(inputGates_.data(), inputGates_.size()); }
  // 4N: recurrent transform of the previous output, filled by the layer.
  FrameMap recurrentGates() { return FrameMap(recurrentGates_.data(), recurrentGates_.size()); }
  // N: the output of the previous frame.
  const LayerVector& recurrentOutput() const { return recurrentOutput_; }

  // Combines the gate blocks with the cell state into the new state and the
  // new output (also written to `output`, N values). Without peepholes the
  // gates see no cell state.
  void update(const LstmPeepholes* peepholes, std::span<float> output);
  // Zero cell state and output.
  void reset();

 private:
  std::int32_t cells_;
  LayerVector inputGates_;
  LayerVector recurrentGates_;
  LayerVector cellState_;
  LayerVector recurrentOutput_;
};

}  // namespace pavilion::filters::nnet
