/*
 * Holds the recurrent memory of an LSTM layer and advances it by one frame. The layer fills both
 * gate buffers, then calls update(), which replaces the cell state and the output that the next
 * frame's recurrent transform will read.
 */
#include "filters/nnet/lstm_cells.h"

#include <cmath>

#include "filters/nnet/stable_sigmoid.h"

namespace pavilion::filters::nnet {

LstmCells::LstmCells(std::int32_t cells)
    : cells_(cells),
      inputGates_(LayerVector::Zero(std::int64_t{4} * cells)),
      recurrentGates_(LayerVector::Zero(std::int64_t{4} * cells)),
      cellState_(LayerVector::Zero(cells)),
      recurrentOutput_(LayerVector::Zero(cells)) {}

void LstmCells::update(const LstmPeepholes* peepholes, std::span<float> output) {
  const std::int32_t n = cells_;
  const float* a = inputGates_.data();
  const float* r = recurrentGates_.data();
  for (std::int32_t k = 0; k < n; ++k) {
    const float cPrev = cellState_[k];
    float iSum = a[n + k] + r[n + k];
    float fSum = a[2 * n + k] + r[2 * n + k];
    if (peepholes != nullptr) {
      iSum += peepholes->input[k] * cPrev;
      fSum += peepholes->forget[k] * cPrev;
    }
    const float g = std::tanh(a[k] + r[k]);
    const float i = stableSigmoid(iSum);
    const float f = stableSigmoid(fSum);
    const float c = f * cPrev + i * g;
    float oSum = a[3 * n + k] + r[3 * n + k];
    // The output gate looks at the new state c, whereas the input and forget gates used cPrev, so
    // this sum has to wait until c is known.
    if (peepholes != nullptr) oSum += peepholes->output[k] * c;
    const float o = stableSigmoid(oSum);
    const float h = std::tanh(c) * o;
    cellState_[k] = c;
    recurrentOutput_[k] = h;
    output[k] = h;
  }
}

void LstmCells::reset() {
  // The gate buffers are left alone because the layer refills them before each update().
  cellState_.setZero();
  recurrentOutput_.setZero();
}

}  // namespace pavilion::filters::nnet
