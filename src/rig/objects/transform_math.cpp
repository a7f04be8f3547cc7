/*
 * Builds, splits and inverts affine matrices, and supplies inverse and shortest-arc quaternions.
 * Splitting measures the column lengths as scale, rebuilds columns that vanished, moves any
 * mirroring into the X scale and only then extracts a rotation. Degenerate input such as zero
 * scale gets a defined result at each stage, so that a flattened object does not spread NaN
 * through the constraints that read it.
 */
#include "rig/objects/transform_math.h"

#include <Eigen/SVD>

namespace pavilion::rig {
namespace {

// The float nearest to -(1 - 1e-6): below it two directions count as opposite.
constexpr double kOppositeDot = -0.9999989867210388;

// Unit columns of a linear part whose zero columns are rebuilt from the
// others, so that the result spans space with a positive orientation.
Eigen::Matrix3d completeBasis(Eigen::Matrix3d columns, const Eigen::Vector3d& lengths) {
  int zeros = 0;
  for (int c = 0; c < 3; ++c) {
    if (lengths[c] > 0.0) {
      columns.col(c) /= lengths[c];
    } else {
      ++zeros;
    }
  }
  if (zeros == 3) return Eigen::Matrix3d::Identity();
  if (zeros == 2) {
    // Filling the next two columns cyclically keeps the basis right-handed. If only Z is kept, X
    // becomes the perpendicular and Y becomes Z cross X.
    int kept = lengths[0] > 0.0 ? 0 : (lengths[1] > 0.0 ? 1 : 2);
    const Eigen::Vector3d axis = columns.col(kept);
    Eigen::Vector3d other = axis.unitOrthogonal();
    columns.col((kept + 1) % 3) = other;
    columns.col((kept + 2) % 3) = axis.cross(other);
    return columns;
  }
  // One flat axis follows from the other two in cyclic order: with scale (2, 3, 0), Z is rebuilt
  // as X cross Y.
  for (int c = 0; c < 3; ++c) {
    if (!(lengths[c] > 0.0)) {
      columns.col(c) = columns.col((c + 1) % 3).cross(columns.col((c + 2) % 3)).normalized();
    }
  }
  return columns;
}

// The rotation nearest to a matrix (polar decomposition).
Eigen::Matrix3d nearestRotation(const Eigen::Matrix3d& m) {
  Eigen::JacobiSVD<Eigen::Matrix3d> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix3d u = svd.matrixU();
  const Eigen::Matrix3d v = svd.matrixV();
  // Singular values are sorted in decreasing order, so negating the last column removes a
  // reflection along the direction that matters least.
  if ((u * v.transpose()).determinant() < 0.0) u.col(2) = -u.col(2);
  return u * v.transpose();
}

}  // namespace

Eigen::Matrix4d composeTransform(const Eigen::Vector3d& position, const Eigen::Quaterniond& rotation,
                                 const Eigen::Vector3d& scale) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.topLeftCorner<3, 3>() = rotation.normalized().toRotationMatrix() * scale.asDiagonal();
  m.topRightCorner<3, 1>() = position;
  return m;
}

Eigen::Matrix4d composeTransform(const TransformParts& parts) {
  return composeTransform(parts.position, parts.rotation, parts.scale);
}

TransformParts decomposeTransform(const Eigen::Matrix4d& matrix) {
  TransformParts parts;
  parts.position = matrix.topRightCorner<3, 1>();
  const Eigen::Matrix3d linear = matrix.topLeftCorner<3, 3>();
  parts.scale = linear.colwise().norm().transpose();
  // Infinite or NaN entries stop here with the identity rotation, before they can reach the basis
  // and the SVD.
  if (!linear.allFinite()) return parts;
  Eigen::Matrix3d basis = completeBasis(linear, parts.scale);
  // Column lengths lose their signs, so the mirrored axis cannot be recovered. A scale of (2, 3,
  // -4) comes back as (-2, 3, 4) with a correspondingly turned rotation, and composing the parts
  // gives the same matrix again.
  if (basis.determinant() < 0.0) {
    parts.scale.x() = -parts.scale.x();
    basis.col(0) = -basis.col(0);
  }
  // Without shear the basis is already a rotation (to rounding); only a
  // sheared one needs the decomposition.
  const bool orthonormal = (basis.transpose() * basis - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff() < 1e-12;
  parts.rotation = Eigen::Quaterniond(orthonormal ? basis : nearestRotation(basis)).normalized();
  return parts;
}

Eigen::Matrix4d inverseTransform(const Eigen::Matrix4d& matrix) {
  const Eigen::Matrix3d linear = matrix.topLeftCorner<3, 3>();
  Eigen::Matrix3d inverse;
  bool invertible = false;
  linear.computeInverseWithCheck(inverse, invertible, 1e-300);
  // The pseudo-inverse leaves a collapsed axis at zero: an unrotated scale of (2, 0, 4) inverts to
  // (0.5, 0, 0.25).
  if (!invertible) inverse = linear.completeOrthogonalDecomposition().pseudoInverse();
  Eigen::Matrix4d result = Eigen::Matrix4d::Identity();
  result.topLeftCorner<3, 3>() = inverse;
  result.topRightCorner<3, 1>() = -inverse * matrix.topRightCorner<3, 1>();
  return result;
}

Eigen::Quaterniond inverseRotation(const Eigen::Quaterniond& rotation) {
  const double squared = rotation.squaredNorm();
  // A zero result makes the whole product in writeOrientation() zero, which quaternionToEuler()
  // then reads as zero angles.
  if (!(squared > 0.0)) return Eigen::Quaterniond(0.0, 0.0, 0.0, 0.0);
  return Eigen::Quaterniond(rotation.conjugate().coeffs() / squared);
}

Eigen::Quaterniond shortestRotation(const Eigen::Vector3d& from, const Eigen::Vector3d& to) {
  const double dot = from.dot(to);
  if (dot >= 1.0) return Eigen::Quaterniond::Identity();
  if (dot < kOppositeDot) {
    Eigen::Vector3d axis = from.cross(Eigen::Vector3d::UnitX());
    // The cross product with X vanishes exactly when `from` lies along X, and then Y is certain to
    // work: turning X onto -X becomes a half turn about Z.
    if (axis.isZero(0.0)) axis = from.cross(Eigen::Vector3d::UnitY());
    return Eigen::Quaterniond(Eigen::AngleAxisd(3.141592653589793, axis.normalized()));
  }
  // Half-angle construction: (from x to, 1 + from.to), normalised.
  const Eigen::Vector3d cross = from.cross(to);
  // For X onto Y this gives (1, 0, 0, 1) before normalising, a quarter turn about Z. Near opposite
  // directions all four terms approach zero, hence the separate branch above.
  return Eigen::Quaterniond(1.0 + dot, cross.x(), cross.y(), cross.z()).normalized();
}

}  // namespace pavilion::rig
