#pragma once
// Euler angles of the rig: an order written ABC turns about axis A first,
// then B, then C, about the fixed axes. As quaternions q = q_C * q_B * q_A
// (Hamilton product); as matrices R = R_C * R_B * R_A acting on column
// vectors. Angles in the rig files are degrees.

#include <cstdint>
#include <string>

#include <Eigen/Geometry>

namespace pavilion::rig {

enum class RotationOrder : std::int32_t { XYZ = 0, XZY = 1, YXZ = 2, YZX = 3, ZXY = 4, ZYX = 5 };

// "XYZ", "XZY", ... ; any other text gives XYZ.
RotationOrder parseRotationOrder(const std::string& text);
std::string rotationOrderName(RotationOrder order);

// The axes in application order: first, second, third (0 X, 1 Y, 2 Z).
Eigen::Vector3i rotationOrderAxes(RotationOrder order);

double degreesToRadians(double degrees);
double radiansToDegrees(double radians);

// angles.x(), .y(), .z() are the turns about X, Y and Z in degrees.
Eigen::Quaterniond eulerToQuaternion(const Eigen::Vector3d& degrees, RotationOrder order);
Eigen::Matrix3d eulerToMatrix(const Eigen::Vector3d& degrees, RotationOrder order);

// The Euler angles (degrees, x/y/z about X/Y/Z) of a rotation in an order.
// The middle angle lies in [-90, 90], the outer ones in [-180, 180]. At
// gimbal lock (middle angle +-90) the first angle carries the whole turn
// about the locked axis and the last one is 0. The input need not be unit;
// a zero quaternion gives zero angles.
Eigen::Vector3d quaternionToEuler(const Eigen::Quaterniond& rotation, RotationOrder order);
Eigen::Vector3d matrixToEuler(const Eigen::Matrix3d& rotation, RotationOrder order);

}  // namespace pavilion::rig
