/*
 * Runs one LSTM step per frame with sparse weights. propagate fills two separate gate inputs
 * inside cells_, one from the current frame and one from the recurrent output, and then lets
 * cells_ update itself and write the output. Since cells_ carries state between calls, frames must
 * arrive in time order, and reset starts a new sequence.
 */
#include "filters/nnet/sparse_lstm_layer.h"

#include <stdexcept>

#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {
namespace {
constexpr const char* kSparseLstmLayerName = "SparseLstmLayer";
}

// N is the column count of the recurrent weights. With N = 3, both matrices need 12 rows and the
// bias 12 entries.
SparseLstmLayer::SparseLstmLayer(SparseLayerMatrix inputWeights, SparseLayerMatrix recurrentWeights,
                                 SparseLayerVector bias)
    : Layer<float>(static_cast<std::int32_t>(inputWeights.cols()),
                   static_cast<std::int32_t>(recurrentWeights.cols())),
      inputWeights_(std::move(inputWeights)),
      recurrentWeights_(std::move(recurrentWeights)),
      bias_(std::move(bias)),
      cells_(outputDimension()) {
  const Eigen::Index n = outputDimension();
  if (inputWeights_.rows() != 4 * n || recurrentWeights_.rows() != 4 * n || bias_.size() != 4 * n) {
    throwDimensionError(kSparseLstmLayerName);
  }
}

std::unique_ptr<SparseLstmLayer> SparseLstmLayer::read(std::istream& in) {
  const LayerDimensions dimensions = readLayerDimensions(in, kSparseLstmLayerName);
  // Held in 64 bits so that 4 * n cannot overflow: n = 536870912 already gives 2147483648, one
  // more than a 32-bit integer holds.
  const std::int64_t n = dimensions.output;
  SparseLayerMatrix inputWeights = readSparseMatrix(in);
  SparseLayerMatrix recurrentWeights = readSparseMatrix(in);
  SparseLayerVector bias = readSparseVector(in);
  if (inputWeights.rows() != 4 * n || inputWeights.cols() != dimensions.input ||
      recurrentWeights.rows() != 4 * n || recurrentWeights.cols() != n || bias.size() != 4 * n) {
    throwDimensionError(kSparseLstmLayerName);
  }
  return std::make_unique<SparseLstmLayer>(std::move(inputWeights), std::move(recurrentWeights),
                                           std::move(bias));
}

bool SparseLstmLayer::propagate(std::span<const float> input, std::span<float> output) {
  if (static_cast<Eigen::Index>(input.size()) != inputWeights_.cols()) {
    throw std::runtime_error("SparseLstmLayer: Could not apply input transform.\n");
  }
  if (static_cast<std::int32_t>(output.size()) != cells_.cells()) {
    throw std::runtime_error("SparseLstmLayer: Could not apply recurrent transform.\n");
  }
  // A view onto storage inside cells_, so the product and the bias land where update expects them.
  FrameMap a = cells_.inputGates();
  a.noalias() = inputWeights_ * ConstFrameMap(input.data(), inputWeights_.cols());
  addSparse(bias_, a);
  // Has to run before update, while the recurrent output still belongs to the previous frame.
  cells_.recurrentGates().noalias() = recurrentWeights_ * cells_.recurrentOutput();
  cells_.update(nullptr, output);
  return true;
}

}  // namespace pavilion::filters::nnet
