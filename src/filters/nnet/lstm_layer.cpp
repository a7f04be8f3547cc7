#include "filters/nnet/lstm_layer.h"

#include <stdexcept>

#include "resources/binary_reader.h"
#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {
namespace {
constexpr const char* kLstmLayerName = "LstmLayer";
}

LstmLayer::LstmLayer(LayerMatrix input_weights, LayerMatrix recurrent_weights, LayerVector bias,
                     LstmPeepholes peepholes)
    : Layer<float>(static_cast<std::int32_t>(input_weights.cols()),
                   static_cast<std::int32_t>(recurrent_weights.cols())),
      input_weights_(std::move(input_weights)),
      recurrent_weights_(std::move(recurrent_weights)),
      bias_(std::move(bias)),
      peepholes_(std::move(peepholes)),
      cells_(output_dimension()) {
  const Eigen::Index n = output_dimension();
  if (input_weights_.rows() != 4 * n || recurrent_weights_.rows() != 4 * n || bias_.size() != 4 * n ||
      peepholes_.input.size() != n || peepholes_.forget.size() != n || peepholes_.output.size() != n) {
    throw_dimension_error(kLstmLayerName);
  }
}

std::unique_ptr<LstmLayer> LstmLayer::read(std::istream& in) {
  const LayerDimensions dimensions = read_layer_dimensions(in, kLstmLayerName);
  const std::int64_t n = dimensions.output;
  expect_keyword(in, "<CellDim> ", kLstmLayerName);
  if (resources::readInt(in) != n) throw_dimension_error(kLstmLayerName);
  expect_keyword(in, "<ClipGradient> ", kLstmLayerName);
  read_binary_float(in);
  LayerMatrix input_weights = read_dense_matrix(in, 4 * n, dimensions.input, kLstmLayerName);
  LayerMatrix recurrent_weights = read_dense_matrix(in, 4 * n, n, kLstmLayerName);
  LayerVector bias = read_dense_vector(in, 4 * n, kLstmLayerName);
  LstmPeepholes peepholes;
  peepholes.input = read_dense_vector(in, n, kLstmLayerName);
  peepholes.forget = read_dense_vector(in, n, kLstmLayerName);
  peepholes.output = read_dense_vector(in, n, kLstmLayerName);
  resources::readFloatMatrix(in);  // projection, not applied
  return std::make_unique<LstmLayer>(std::move(input_weights), std::move(recurrent_weights), std::move(bias),
                                     std::move(peepholes));
}

bool LstmLayer::propagate(std::span<const float> input, std::span<float> output) {
  if (static_cast<Eigen::Index>(input.size()) != input_weights_.cols()) {
    throw std::runtime_error("LstmLayer: Could not apply input transform.\n");
  }
  if (static_cast<std::int32_t>(output.size()) != cells_.cells()) {
    throw std::runtime_error("LstmLayer: Could not apply recurrent transform.\n");
  }
  FrameMap a = cells_.input_gates();
  a.noalias() = input_weights_ * ConstFrameMap(input.data(), input_weights_.cols());
  a += bias_;
  cells_.recurrent_gates().noalias() = recurrent_weights_ * cells_.recurrent_output();
  cells_.update(&peepholes_, output);
  return true;
}

}  // namespace pavilion::filters::nnet
