/*
 * Applies a sparse matrix and a sparse bias to each frame. read checks the record's parts against
 * its declared dimensions and then constructs the layer, whose constructor checks that bias and
 * weights agree. propagate keeps no state between frames, and is_identity lets a network reader
 * leave the layer out when it changes next to nothing.
 */
#include "filters/nnet/sparse_affine_transform_layer.h"

#include <cmath>
#include <stdexcept>

#include "filters/nnet/layer_record.h"

namespace pavilion::filters::nnet {
namespace {
constexpr const char* kSparseAffineTransformLayerName = "SparseAffineTransformLayer";
}

SparseAffineTransformLayer::SparseAffineTransformLayer(SparseLayerMatrix weights, SparseLayerVector bias)
    : Layer<float>(static_cast<std::int32_t>(weights.cols()), static_cast<std::int32_t>(weights.rows())),
      weights_(std::move(weights)),
      bias_(std::move(bias)) {
  // Tests the members, because the constructor's arguments have already been moved from.
  if (bias_.size() != weights_.rows()) throwDimensionError(kSparseAffineTransformLayerName);
}

std::unique_ptr<SparseAffineTransformLayer> SparseAffineTransformLayer::read(std::istream& in) {
  const LayerDimensions dimensions = readLayerDimensions(in, kSparseAffineTransformLayerName);
  SparseLayerMatrix weights = readSparseMatrix(in);
  SparseLayerVector bias = readSparseVector(in);
  if (weights.rows() != dimensions.output || weights.cols() != dimensions.input ||
      bias.size() != dimensions.output) {
    throwDimensionError(kSparseAffineTransformLayerName);
  }
  return std::make_unique<SparseAffineTransformLayer>(std::move(weights), std::move(bias));
}

bool SparseAffineTransformLayer::propagate(std::span<const float> input, std::span<float> output) {
  if (static_cast<Eigen::Index>(input.size()) != weights_.cols() ||
      static_cast<Eigen::Index>(output.size()) != weights_.rows()) {
    throw std::runtime_error("SparseAffineTransformLayer: Could not apply transform to input.\n");
  }
  FrameMap y(output.data(), weights_.rows());
  // The product is written straight into y without a temporary, so output must not overlap input.
  // It overwrites y, which is why the bias is added afterwards.
  y.noalias() = weights_ * ConstFrameMap(input.data(), weights_.cols());
  addSparse(bias_, y);
  return true;
}

bool SparseAffineTransformLayer::is_identity() const {
  if (!Layer<float>::is_identity()) return false;
  float offDiagonal = 0.0f;
  // A diagonal entry that is not stored stays 0 and counts as a deviation of 1 from the identity.
  LayerVector diagonal = LayerVector::Zero(weights_.rows());
  // The outer index serves as the row, which relies on row-major storage.
  for (Eigen::Index row = 0; row < weights_.outerSize(); ++row) {
    for (SparseLayerMatrix::InnerIterator entry(weights_, row); entry; ++entry) {
      if (entry.col() == row) {
        diagonal[row] = entry.value();
      } else {
        offDiagonal += std::abs(entry.value());
      }
    }
  }
  float bias = 0.0f;
  for (SparseLayerVector::InnerIterator entry(bias_); entry; ++entry) bias += std::abs(entry.value());
  return offDiagonal < kIdentityThreshold && (1.0f - diagonal.array()).abs().sum() < kIdentityThreshold &&
         bias < kIdentityThreshold;
}

}  // namespace pavilion::filters::nnet
