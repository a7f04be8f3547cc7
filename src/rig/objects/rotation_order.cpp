/*
 * Converts between Euler angles in six turn orders and quaternions or matrices. Both directions
 * take their axes from rotationOrderAxes(), so a single general formula serves every order, with a
 * parity sign for the non-cyclic ones. Angles are stored by axis, not by turn: x stays the turn
 * about X whatever the order.
 */
#include "rig/objects/rotation_order.h"

#include <array>
#include <cmath>

namespace pavilion::rig {
namespace {

constexpr double kPi = 3.141592653589793;

// Indexed by the enum's numeric value, so the names must stay in the order of the RotationOrder
// values.
const std::array<const char*, 6> kNames = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};

Eigen::Vector3d unitAxis(int axis) { return Eigen::Vector3d::Unit(axis); }

// +1 when the axes in application order are a cyclic turn of X, Y, Z.
double orderParity(const Eigen::Vector3i& axes) { return (axes[1] - axes[0] + 3) % 3 == 1 ? 1.0 : -1.0; }

}  // namespace

// The match is exact and case-sensitive: "zyx" falls through to XYZ.
RotationOrder parseRotationOrder(const std::string& text) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (text == kNames[i]) return static_cast<RotationOrder>(i);
  }
  return RotationOrder::XYZ;
}

std::string rotationOrderName(RotationOrder order) {
  const auto index = static_cast<std::size_t>(order);
  return index < kNames.size() ? kNames[index] : kNames[0];
}

Eigen::Vector3i rotationOrderAxes(RotationOrder order) {
  switch (order) {
    case RotationOrder::XZY: return {0, 2, 1};
    case RotationOrder::YXZ: return {1, 0, 2};
    case RotationOrder::YZX: return {1, 2, 0};
    case RotationOrder::ZXY: return {2, 0, 1};
    case RotationOrder::ZYX: return {2, 1, 0};
    case RotationOrder::XYZ: break;
  }
  return {0, 1, 2};
}

double degreesToRadians(double degrees) { return degrees * kPi / 180.0; }
double radiansToDegrees(double radians) { return radians * 180.0 / kPi; }

Eigen::Quaterniond eulerToQuaternion(const Eigen::Vector3d& degrees, RotationOrder order) {
  const Eigen::Vector3i axes = rotationOrderAxes(order);
  Eigen::Quaterniond result = Eigen::Quaterniond::Identity();
  for (int step = 0; step < 3; ++step) {
    const int axis = axes[step];
    const Eigen::Quaterniond turn(Eigen::AngleAxisd(degreesToRadians(degrees[axis]), unitAxis(axis)));
    result = turn * result;  // later turns multiply from the left
  }
  return result;
}

Eigen::Matrix3d eulerToMatrix(const Eigen::Vector3d& degrees, RotationOrder order) {
  return eulerToQuaternion(degrees, order).toRotationMatrix();
}

Eigen::Vector3d matrixToEuler(const Eigen::Matrix3d& m, RotationOrder order) {
  // R = R_k(c) R_j(b) R_i(a) with i, j, k the axes in application order.
  const Eigen::Vector3i axes = rotationOrderAxes(order);
  // Parity flips the sign of the sine terms. XYZ gives (1 - 0 + 3) % 3 = 1, hence +1; XZY gives (2
  // - 0 + 3) % 3 = 2, hence -1.
  const int i = axes[0], j = axes[1], k = axes[2];
  const double parity = orderParity(axes);
  const double cosMiddle = std::hypot(m(k, j), m(k, k));
  double first = 0.0, middle = 0.0, last = 0.0;
  middle = std::atan2(-parity * m(k, i), cosMiddle);
  // Both arguments of the outer angles carry the factor cos(middle), which cancels in atan2 but
  // leaves only rounding noise near zero. In XYZ order, angles (30, 90, 10) therefore come back as
  // (20, 90, 0), the same rotation.
  if (cosMiddle > 1e-9) {
    first = std::atan2(parity * m(k, j), m(k, k));
    last = std::atan2(parity * m(j, i), m(i, i));
  } else {
    // Gimbal lock: the first and last axes coincide; the first takes it all.
    first = std::atan2(-parity * m(j, k), m(j, j));
  }
  Eigen::Vector3d result;
  result[i] = radiansToDegrees(first);
  result[j] = radiansToDegrees(middle);
  result[k] = radiansToDegrees(last);
  return result;
}

Eigen::Vector3d quaternionToEuler(const Eigen::Quaterniond& rotation, RotationOrder order) {
  const double norm = rotation.norm();
  // The negated test also catches a NaN norm, which a plain comparison with zero would let
  // through.
  if (!(norm > 0.0)) return Eigen::Vector3d::Zero();
  return matrixToEuler(Eigen::Quaterniond(rotation.coeffs() / norm).toRotationMatrix(), order);
}

}  // namespace pavilion::rig
