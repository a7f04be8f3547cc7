/*
 * Applies a dense weight matrix and a bias to one frame, and loads both from a network record.
 * read() consumes the record's fields in stream order and passes the matrix and vector to the
 * constructor, whose size check lets propagate() add the bias without testing it again. Nothing is
 * carried from frame to frame, so the inherited empty reset() is enough.
 */
#include "filters/nnet/affine_transform_layer.h"

#include <cmath>
#include <stdexcept>

#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {
namespace {
constexpr const char* kAffineTransformLayerName = "AffineTransformLayer";
}

// The base class is initialized first, so both dimensions are taken from the weights before they
// are moved into the member.
AffineTransformLayer::AffineTransformLayer(LayerMatrix weights, LayerVector bias)
    : Layer<float>(static_cast<std::int32_t>(weights.cols()), static_cast<std::int32_t>(weights.rows())),
      weights_(std::move(weights)),
      bias_(std::move(bias)) {
  if (bias_.size() != weights_.rows()) throwDimensionError(kAffineTransformLayerName);
}

std::unique_ptr<AffineTransformLayer> AffineTransformLayer::read(std::istream& in) {
  const LayerDimensions dimensions = readLayerDimensions(in, kAffineTransformLayerName);
  expectKeyword(in, "<LearnRateCoef> ", kAffineTransformLayerName);
  // Read only to move the stream on to the next keyword; the value is dropped, as are the two
  // floats below.
  readBinaryFloat(in);
  expectKeyword(in, "<BiasLearnRateCoef> ", kAffineTransformLayerName);
  readBinaryFloat(in);
  expectKeyword(in, "<MaxNorm> ", kAffineTransformLayerName);
  readBinaryFloat(in);
  LayerMatrix weights = readDenseMatrix(in, dimensions.output, dimensions.input, kAffineTransformLayerName);
  LayerVector bias = readDenseVector(in, dimensions.output, kAffineTransformLayerName);
  return std::make_unique<AffineTransformLayer>(std::move(weights), std::move(bias));
}

bool AffineTransformLayer::propagate(std::span<const float> input, std::span<float> output) {
  if (static_cast<Eigen::Index>(input.size()) != weights_.cols() ||
      static_cast<Eigen::Index>(output.size()) != weights_.rows()) {
    throw std::runtime_error("AffineTransformLayer: Could not apply transform to input.\n");
  }
  FrameMap y(output.data(), weights_.rows());
  // noalias() writes the product straight into y without a temporary, so output must not overlap
  // input.
  y.noalias() = weights_ * ConstFrameMap(input.data(), weights_.cols());
  y += bias_;
  return true;
}

bool AffineTransformLayer::is_identity() const {
  if (!Layer<float>::is_identity()) return false;
  float offDiagonal = 0.0f;
  float diagonal = 0.0f;
  for (Eigen::Index i = 0; i < weights_.rows(); ++i) {
    for (Eigen::Index j = 0; j < weights_.cols(); ++j) {
      if (i == j) {
        // Deviations add up over the whole matrix: a diagonal of 1 and 0.5 gives 0.5, far above
        // the threshold.
        diagonal += std::abs(1.0f - weights_(i, j));
      } else {
        offDiagonal += std::abs(weights_(i, j));
      }
    }
  }
  return offDiagonal < kIdentityThreshold && diagonal < kIdentityThreshold &&
         bias_.cwiseAbs().sum() < kIdentityThreshold;
}

}  // namespace pavilion::filters::nnet
