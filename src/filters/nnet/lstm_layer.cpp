/*
 * Loads a dense LSTM layer and runs it one frame at a time. read() takes the record apart in
 * stream order and the constructor checks that all parts agree on the cell count N. propagate()
 * prepares the two gate buffers inside the cells object and lets update() combine them, so the
 * state between frames lives there and not in the weights.
 */
#include "filters/nnet/lstm_layer.h"

#include <stdexcept>

#include "resources/binary_reader.h"
#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {
namespace {
constexpr const char* kLstmLayerName = "LstmLayer";
}

LstmLayer::LstmLayer(LayerMatrix inputWeights, LayerMatrix recurrentWeights, LayerVector bias,
                     LstmPeepholes peepholes)
    : Layer<float>(static_cast<std::int32_t>(inputWeights.cols()),
                   static_cast<std::int32_t>(recurrentWeights.cols())),
      inputWeights_(std::move(inputWeights)),
      recurrentWeights_(std::move(recurrentWeights)),
      bias_(std::move(bias)),
      peepholes_(std::move(peepholes)),
      cells_(outputDimension()) {
  // N comes from the recurrent matrix's column count, and every other part is measured against it.
  const Eigen::Index n = outputDimension();
  if (inputWeights_.rows() != 4 * n || recurrentWeights_.rows() != 4 * n || bias_.size() != 4 * n ||
      peepholes_.input.size() != n || peepholes_.forget.size() != n || peepholes_.output.size() != n) {
    throwDimensionError(kLstmLayerName);
  }
}

std::unique_ptr<LstmLayer> LstmLayer::read(std::istream& in) {
  const LayerDimensions dimensions = readLayerDimensions(in, kLstmLayerName);
  const std::int64_t n = dimensions.output;
  expectKeyword(in, "<CellDim> ", kLstmLayerName);
  if (resources::readInt(in) != n) throwDimensionError(kLstmLayerName);
  expectKeyword(in, "<ClipGradient> ", kLstmLayerName);
  readBinaryFloat(in);
  // With N = 2 and 3 inputs, the matrices must be 8 x 3 and 8 x 2, the bias 8 values long and each
  // peephole vector 2.
  LayerMatrix inputWeights = readDenseMatrix(in, 4 * n, dimensions.input, kLstmLayerName);
  LayerMatrix recurrentWeights = readDenseMatrix(in, 4 * n, n, kLstmLayerName);
  LayerVector bias = readDenseVector(in, 4 * n, kLstmLayerName);
  LstmPeepholes peepholes;
  peepholes.input = readDenseVector(in, n, kLstmLayerName);
  peepholes.forget = readDenseVector(in, n, kLstmLayerName);
  peepholes.output = readDenseVector(in, n, kLstmLayerName);
  // Still has to be read, so that the stream is left at the end of this record.
  resources::readFloatMatrix(in);  // projection, not applied
  return std::make_unique<LstmLayer>(std::move(inputWeights), std::move(recurrentWeights), std::move(bias),
                                     std::move(peepholes));
}

bool LstmLayer::propagate(std::span<const float> input, std::span<float> output) {
  if (static_cast<Eigen::Index>(input.size()) != inputWeights_.cols()) {
    throw std::runtime_error("LstmLayer: Could not apply input transform.\n");
  }
  if (static_cast<std::int32_t>(output.size()) != cells_.cells()) {
    throw std::runtime_error("LstmLayer: Could not apply recurrent transform.\n");
  }
  FrameMap a = cells_.inputGates();
  a.noalias() = inputWeights_ * ConstFrameMap(input.data(), inputWeights_.cols());
  a += bias_;
  // Must run before update(), which overwrites recurrentOutput() with this frame's output. On the
  // first frame and after a reset that vector is zero, so the recurrent part contributes nothing.
  cells_.recurrentGates().noalias() = recurrentWeights_ * cells_.recurrentOutput();
  cells_.update(&peepholes_, output);
  return true;
}

}  // namespace pavilion::filters::nnet
