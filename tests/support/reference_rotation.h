#pragma once
// Rotation matrices written out from the elementary turns, independent of
// the rig's own rotation code: order "ABC" turns about A first, so
// R = R_C * R_B * R_A acting on column vectors.

#include <cmath>

#include <Eigen/Core>

namespace pavilion::test {

inline Eigen::Matrix3d elementaryTurn(int axis, double degrees) {
  const double a = degrees * 3.141592653589793 / 180.0, c = std::cos(a), s = std::sin(a);
  Eigen::Matrix3d m;
  switch (axis) {
    case 0: m << 1, 0, 0, 0, c, -s, 0, s, c; break;
    case 1: m << c, 0, s, 0, 1, 0, -s, 0, c; break;
    default: m << c, -s, 0, s, c, 0, 0, 0, 1; break;
  }
  return m;
}

// `order` is one of "XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX".
inline Eigen::Matrix3d referenceRotation(const Eigen::Vector3d& degrees, const char* order) {
  Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
  for (int step = 0; step < 3; ++step) {
    const int axis = order[step] - 'X';
    m = elementaryTurn(axis, degrees[axis]) * m;
  }
  return m;
}

inline const char* const kRotationOrderNames[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};

}  // namespace pavilion::test
