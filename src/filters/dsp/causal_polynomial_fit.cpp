/*
 * Builds a matrix of powers of frame age, one row per frame, and reads the first row of its
 * pseudo-inverse from a thin singular value decomposition. The weights depend on the two sizes
 * alone, not on the data smoothed.
 */
#include "filters/dsp/causal_polynomial_fit.h"

#include <Eigen/Dense>
#include <stdexcept>
#include <string>

namespace pavilion::filters::dsp {

namespace {

constexpr double kSingularCutoff = 1e-10;

}  // namespace

std::vector<double> causalPolynomialWeights(int order, int numFrames) {
  if (order < 0 || numFrames < order + 1)
    throw std::invalid_argument("a fit of degree " + std::to_string(order) + " needs at least " +
                                std::to_string(order + 1) + " frames (got " +
                                std::to_string(numFrames) + ")");
  Eigen::MatrixXd design(numFrames, order + 1);
  for (int i = 0; i < numFrames; ++i) {
    const double t = -0.1 * i;
    // Column p holds t^p: for order 2, the row of i = 3 (t = -0.3) is 1, -0.3, 0.09.
    double power = 1.0;
    for (int p = 0; p <= order; ++p) {
      design(i, p) = power;
      power *= t;
    }
  }
  // pinv(A) = V S^+ U^T; only its row 0 (the constant coefficient) is needed.
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(design, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::VectorXd& singular = svd.singularValues();
  Eigen::RowVectorXd row0 = Eigen::RowVectorXd::Zero(numFrames);
  for (Eigen::Index k = 0; k < singular.size(); ++k) {
    // Dividing by a singular value this small would blow rounding noise up into the weights, so
    // its term is dropped.
    if (singular(k) <= kSingularCutoff) continue;
    row0 += (svd.matrixV()(0, k) / singular(k)) * svd.matrixU().col(k).transpose();
  }
  return {row0.data(), row0.data() + row0.size()};
}

}  // namespace pavilion::filters::dsp
