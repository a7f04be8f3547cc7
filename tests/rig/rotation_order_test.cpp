/*
 * Checks the conversions between Euler angles in degrees, matrices and quaternions for the six
 * rotation orders. Expected values are built separately, from a reference rotation or from
 * half-angle quaternions composed step by step, and the letters of an order's name say which axis
 * turns at which step. Where the angles are unique they are compared directly; at gimbal lock the
 * rotations are compared instead. The random generators have fixed seeds, so a failure repeats.
 */
#include "rig/objects/rotation_order.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "support/reference_rotation.h"

namespace pavilion {
namespace {

constexpr double kPi = 3.141592653589793;

using test::referenceRotation;
constexpr const auto& kOrders = test::kRotationOrderNames;

TEST(RotationOrderTest, NamesRoundTripAndUnknownTextIsXyz) {
  for (int i = 0; i < 6; ++i) {
    // The numeric values of the enum follow the order of the names table, so reordering either one
    // alone breaks this.
    EXPECT_EQ(static_cast<int>(rig::parseRotationOrder(kOrders[i])), i);
    EXPECT_EQ(rig::rotationOrderName(rig::parseRotationOrder(kOrders[i])), kOrders[i]);
  }
  EXPECT_EQ(rig::parseRotationOrder("xyz"), rig::RotationOrder::XYZ);
  EXPECT_EQ(rig::parseRotationOrder(""), rig::RotationOrder::XYZ);
  EXPECT_EQ(rig::parseRotationOrder("ZYXZ"), rig::RotationOrder::XYZ);
}

TEST(RotationOrderTest, MatchesProductOfElementaryTurnsInEveryOrder) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> angle(-360.0, 360.0);
  for (const char* name : kOrders) {
    const rig::RotationOrder order = rig::parseRotationOrder(name);
    for (int trial = 0; trial < 200; ++trial) {
      const Eigen::Vector3d degrees(angle(random), angle(random), angle(random));
      const Eigen::Matrix3d expected = referenceRotation(degrees, name);
      ASSERT_TRUE(rig::eulerToMatrix(degrees, order).isApprox(expected, 1e-12)) << name;
      // The quaternion is q_C * q_B * q_A of the per-axis half-angle quaternions.
      Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
      for (int step = 0; step < 3; ++step) {
        // The letters X, Y and Z follow each other, so this gives axis 0, 1 or 2. The factor pi /
        // 360 below halves the angle and turns it into radians at once: 90 degrees gives pi / 4.
        const int axis = name[step] - 'X';
        const double half = degrees[axis] * kPi / 360.0;
        Eigen::Quaterniond turn(std::cos(half), 0, 0, 0);
        turn.vec()[axis] = std::sin(half);
        q = turn * q;
      }
      // Compares the coefficients with their sign, which is stricter than comparing rotations,
      // since q and -q turn alike.
      ASSERT_TRUE(rig::eulerToQuaternion(degrees, order).coeffs().isApprox(q.coeffs(), 1e-12)) << name;
    }
  }
}

TEST(RotationOrderTest, DecompositionReturnsTheCanonicalAngles) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> outer(-179.0, 179.0);
  std::uniform_real_distribution<double> middle(-89.0, 89.0);
  for (const char* name : kOrders) {
    const rig::RotationOrder order = rig::parseRotationOrder(name);
    const int middleAxis = name[1] - 'X';
    for (int trial = 0; trial < 200; ++trial) {
      Eigen::Vector3d degrees(outer(random), outer(random), outer(random));
      // A middle angle within 90 degrees of zero and outer angles within 180 make the
      // decomposition unique, so the angles themselves can be compared. For YZX the middle axis is
      // Z, index 2.
      degrees[middleAxis] = middle(random);
      const Eigen::Vector3d back = rig::quaternionToEuler(rig::eulerToQuaternion(degrees, order), order);
      ASSERT_TRUE(back.isApprox(degrees, 1e-9)) << name << " " << degrees.transpose() << " -> " << back.transpose();
      // A negated quaternion is the same rotation.
      const Eigen::Quaterniond negated(-rig::eulerToQuaternion(degrees, order).coeffs());
      ASSERT_TRUE(rig::quaternionToEuler(negated, order).isApprox(degrees, 1e-9));
    }
  }
}

TEST(RotationOrderTest, GimbalLockStillReproducesTheRotation) {
  for (const char* name : kOrders) {
    const rig::RotationOrder order = rig::parseRotationOrder(name);
    const int middleAxis = name[1] - 'X';
    for (double lock : {90.0, -90.0}) {
      Eigen::Vector3d degrees(30.0, -50.0, 70.0);
      // At 90 or -90 the first and last turns share one axis, and only the sum or difference of
      // their angles is fixed. The outer angles may come back changed, so just the middle one is
      // compared directly.
      degrees[middleAxis] = lock;
      const Eigen::Vector3d back = rig::matrixToEuler(referenceRotation(degrees, name), order);
      ASSERT_TRUE(back.allFinite());
      EXPECT_TRUE(referenceRotation(back, name).isApprox(referenceRotation(degrees, name), 1e-9)) << name << " " << lock;
      EXPECT_NEAR(back[middleAxis], lock, 1e-9);
    }
  }
}

TEST(RotationOrderTest, KnownTurns) {
  // 90 degrees about X in XYZ takes the Y axis onto Z.
  const Eigen::Vector3d y = rig::eulerToMatrix({90, 0, 0}, rig::RotationOrder::XYZ) * Eigen::Vector3d::UnitY();
  EXPECT_TRUE(y.isApprox(Eigen::Vector3d::UnitZ(), 1e-12));
  // The order matters: (90, 90, 0) differs between XYZ and YXZ.
  EXPECT_FALSE(rig::eulerToMatrix({90, 90, 0}, rig::RotationOrder::XYZ).isApprox(rig::eulerToMatrix({90, 90, 0}, rig::RotationOrder::YXZ), 1e-6));
}

TEST(RotationOrderTest, ZeroOrNonFiniteQuaternionGivesZeroAngles) {
  EXPECT_EQ(rig::quaternionToEuler(Eigen::Quaterniond(0, 0, 0, 0), rig::RotationOrder::ZXY), Eigen::Vector3d::Zero());
  const double nan = std::nan("");
  EXPECT_EQ(rig::quaternionToEuler(Eigen::Quaterniond(nan, 0, 0, 0), rig::RotationOrder::XYZ), Eigen::Vector3d::Zero());
  // A non-unit quaternion is read as its direction.
  const Eigen::Quaterniond q = rig::eulerToQuaternion({10, 20, 30}, rig::RotationOrder::YZX);
  EXPECT_TRUE(rig::quaternionToEuler(Eigen::Quaterniond(q.coeffs() * 3.0), rig::RotationOrder::YZX).isApprox(Eigen::Vector3d(10, 20, 30), 1e-9));
}

}  // namespace
}  // namespace pavilion
