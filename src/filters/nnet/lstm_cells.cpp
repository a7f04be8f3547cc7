#include "filters/nnet/lstm_cells.h"

#include <cmath>

#include "filters/nnet/stable_sigmoid.h"

namespace pavilion::filters::nnet {

LstmCells::LstmCells(std::int32_t cells)
    : cells_(cells),
      input_gates_(LayerVector::Zero(std::int64_t{4} * cells)),
      recurrent_gates_(LayerVector::Zero(std::int64_t{4} * cells)),
      cell_state_(LayerVector::Zero(cells)),
      recurrent_output_(LayerVector::Zero(cells)) {}

void LstmCells::update(const LstmPeepholes* peepholes, std::span<float> output) {
  const std::int32_t n = cells_;
  const float* a = input_gates_.data();
  const float* r = recurrent_gates_.data();
  for (std::int32_t k = 0; k < n; ++k) {
    const float c_prev = cell_state_[k];
    float i_sum = a[n + k] + r[n + k];
    float f_sum = a[2 * n + k] + r[2 * n + k];
    if (peepholes != nullptr) {
      i_sum += peepholes->input[k] * c_prev;
      f_sum += peepholes->forget[k] * c_prev;
    }
    const float g = std::tanh(a[k] + r[k]);
    const float i = stable_sigmoid(i_sum);
    const float f = stable_sigmoid(f_sum);
    const float c = f * c_prev + i * g;
    float o_sum = a[3 * n + k] + r[3 * n + k];
    if (peepholes != nullptr) o_sum += peepholes->output[k] * c;
    const float o = stable_sigmoid(o_sum);
    const float h = std::tanh(c) * o;
    cell_state_[k] = c;
    recurrent_output_[k] = h;
    output[k] = h;
  }
}

void LstmCells::reset() {
  cell_state_.setZero();
  recurrent_output_.setZero();
}

}  // namespace pavilion::filters::nnet
