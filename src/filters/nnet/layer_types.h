#pragma once
// The matrix and vector types that hold layer parameters and states.

#include <Eigen/Dense>
#include <Eigen/Sparse>

namespace pavilion::filters::nnet {

using LayerMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using LayerVector = Eigen::VectorXf;
using SparseLayerMatrix = Eigen::SparseMatrix<float, Eigen::RowMajor>;
using SparseLayerVector = Eigen::SparseVector<float>;

// Views of frames handed to layers, for Eigen arithmetic without copies.
using ConstFrameMap = Eigen::Map<const LayerVector>;
using FrameMap = Eigen::Map<LayerVector>;

// Adds the stored entries of a sparse vector to a frame of its size.
inline void addSparse(const SparseLayerVector& values, FrameMap& frame) {
  for (SparseLayerVector::InnerIterator entry(values); entry; ++entry) {
    frame[entry.index()] += entry.value();
  }
}

// Sums below this count as zero when deciding whether a layer is an identity.
inline constexpr float kIdentityThreshold = 1e-6f;

}  // namespace pavilion::filters::nnet
