#include "filters/nnet/sparse_lstm_layer.h"

#include <stdexcept>

#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {
namespace {
constexpr const char* kSparseLstmLayerName = "SparseLstmLayer";
}

SparseLstmLayer::SparseLstmLayer(SparseLayerMatrix input_weights, SparseLayerMatrix recurrent_weights,
                                 SparseLayerVector bias)
    : Layer<float>(static_cast<std::int32_t>(input_weights.cols()),
                   static_cast<std::int32_t>(recurrent_weights.cols())),
      input_weights_(std::move(input_weights)),
      recurrent_weights_(std::move(recurrent_weights)),
      bias_(std::move(bias)),
      cells_(output_dimension()) {
  const Eigen::Index n = output_dimension();
  if (input_weights_.rows() != 4 * n || recurrent_weights_.rows() != 4 * n || bias_.size() != 4 * n) {
    throw_dimension_error(kSparseLstmLayerName);
  }
}

std::unique_ptr<SparseLstmLayer> SparseLstmLayer::read(std::istream& in) {
  const LayerDimensions dimensions = read_layer_dimensions(in, kSparseLstmLayerName);
  const std::int64_t n = dimensions.output;
  SparseLayerMatrix input_weights = read_sparse_matrix(in);
  SparseLayerMatrix recurrent_weights = read_sparse_matrix(in);
  SparseLayerVector bias = read_sparse_vector(in);
  if (input_weights.rows() != 4 * n || input_weights.cols() != dimensions.input ||
      recurrent_weights.rows() != 4 * n || recurrent_weights.cols() != n || bias.size() != 4 * n) {
    throw_dimension_error(kSparseLstmLayerName);
  }
  return std::make_unique<SparseLstmLayer>(std::move(input_weights), std::move(recurrent_weights),
                                           std::move(bias));
}

bool SparseLstmLayer::propagate(std::span<const float> input, std::span<float> output) {
  if (static_cast<Eigen::Index>(input.size()) != input_weights_.cols()) {
    throw std::runtime_error("SparseLstmLayer: Could not apply input transform.\n");
  }
  if (static_cast<std::int32_t>(output.size()) != cells_.cells()) {
    throw std::runtime_error("SparseLstmLayer: Could not apply recurrent transform.\n");
  }
  FrameMap a = cells_.input_gates();
  a.noalias() = input_weights_ * ConstFrameMap(input.data(), input_weights_.cols());
  add_sparse(bias_, a);
  cells_.recurrent_gates().noalias() = recurrent_weights_ * cells_.recurrent_output();
  cells_.update(nullptr, output);
  return true;
}

}  // namespace pavilion::filters::nnet
