#pragma once
// Affine transforms of the rig's objects as 4x4 matrices acting on column
// vectors, and the quaternion helpers the constraints need.

#include <Eigen/Geometry>

namespace pavilion::rig {

// A transform split into its parts: M = T(position) * R(rotation) * S(scale).
struct TransformParts {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  Eigen::Vector3d scale = Eigen::Vector3d::Ones();
  Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
};

// T(position) * R(rotation) * S(scale): scale first, then rotate, then move.
Eigen::Matrix4d composeTransform(const Eigen::Vector3d& position, const Eigen::Quaterniond& rotation,
                                 const Eigen::Vector3d& scale);
Eigen::Matrix4d composeTransform(const TransformParts& parts);

// Splits an affine matrix. The scale of an axis is the length of its column;
// a mirroring matrix gets a negative X scale. A zero column (zero scale)
// takes its direction from the other axes, so the rotation is always a unit
// quaternion; shear is dropped (the nearest rotation is kept).
TransformParts decomposeTransform(const Eigen::Matrix4d& matrix);

// The inverse of an affine matrix; a singular matrix inverts its linear
// part as far as it can (the pseudo-inverse), never to NaN.
Eigen::Matrix4d inverseTransform(const Eigen::Matrix4d& matrix);

// Conjugate over squared norm; the zero quaternion inverts to zero.
Eigen::Quaterniond inverseRotation(const Eigen::Quaterniond& rotation);

// The shortest rotation turning the unit vector `from` onto the unit vector
// `to`: identity when they agree; a half turn about an axis perpendicular to
// `from` when they are (nearly) opposite.
Eigen::Quaterniond shortestRotation(const Eigen::Vector3d& from, const Eigen::Vector3d& to);

}  // namespace pavilion::rig
