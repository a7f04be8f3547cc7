#include "rig/objects/constraint_blend.h"

#include <gtest/gtest.h>

#include "rig/objects/rotation_order.h"

namespace pavilion {
namespace {

rig::TransformParts at(double x, const Eigen::Quaterniond& rotation = Eigen::Quaterniond::Identity(), double scale = 1.0) {
  rig::TransformParts parts;
  parts.position = {x, 0, 0};
  parts.scale = Eigen::Vector3d::Constant(scale);
  parts.rotation = rotation;
  return parts;
}

TEST(ConstraintBlendTest, WeightedMeanOfPositionsAndScales) {
  const auto blend = rig::blendTransforms({at(0, Eigen::Quaterniond::Identity(), 1), at(10, Eigen::Quaterniond::Identity(), 5)}, {1, 3});
  ASSERT_TRUE(blend);
  EXPECT_DOUBLE_EQ(blend->position.x(), 7.5);
  EXPECT_DOUBLE_EQ(blend->scale.x(), 4.0);
}

TEST(ConstraintBlendTest, SourcesBeyondTheWeightsCountOne) {
  const auto blend = rig::blendTransforms({at(0), at(10), at(20)}, {2});
  ASSERT_TRUE(blend);
  EXPECT_DOUBLE_EQ(blend->position.x(), 30.0 / 4.0);
}

TEST(ConstraintBlendTest, NothingWithoutAPositiveWeight) {
  EXPECT_FALSE(rig::blendTransforms({at(0), at(10)}, {0, 0}));
  EXPECT_FALSE(rig::blendTransforms({at(0), at(10)}, {}));
  EXPECT_FALSE(rig::blendTransforms({at(0), at(10)}, {-1, 0}));
  EXPECT_FALSE(rig::blendTransforms({}, {1}));
  // A positive weight that cancels against a negative one sums to zero.
  EXPECT_FALSE(rig::blendTransforms({at(0), at(10)}, {1, -1}));
  // A leading zero weight hands everything to the next source.
  const auto blend = rig::blendTransforms({at(0), at(10)}, {0, 2});
  ASSERT_TRUE(blend);
  EXPECT_DOUBLE_EQ(blend->position.x(), 10.0);
}

TEST(ConstraintBlendTest, RotationsBlendLinearlyInSourceOrder) {
  const Eigen::Quaterniond a = rig::eulerToQuaternion({0, 0, 0}, rig::RotationOrder::XYZ);
  const Eigen::Quaterniond b = rig::eulerToQuaternion({0, 0, 90}, rig::RotationOrder::XYZ);
  const Eigen::Quaterniond c = rig::eulerToQuaternion({40, 0, 0}, rig::RotationOrder::XYZ);
  // Equal weights of two: the normalised sum, i.e. halfway.
  auto blend = rig::blendTransforms({at(0, a), at(0, b)}, {1, 1});
  ASSERT_TRUE(blend);
  EXPECT_TRUE(rig::quaternionToEuler(blend->rotation, rig::RotationOrder::XYZ).isApprox(Eigen::Vector3d(0, 0, 45), 1e-9));
  // Three sources follow q = normalise(qj + (q - qj) W(j-1) / W(j)) step by step.
  const std::vector<double> w = {1, 2, 3};
  Eigen::Vector4d q = a.coeffs();
  q = (b.coeffs() + (q - b.coeffs()) * (1.0 / 3.0)).normalized();
  q = (c.coeffs() + (q - c.coeffs()) * (3.0 / 6.0)).normalized();
  blend = rig::blendTransforms({at(0, a), at(0, b), at(0, c)}, w);
  ASSERT_TRUE(blend);
  EXPECT_TRUE(blend->rotation.coeffs().isApprox(q, 1e-12));
  // Opposite signs are not flipped: q and -q cancel, the newer source wins.
  blend = rig::blendTransforms({at(0, b), at(0, Eigen::Quaterniond(-b.coeffs()))}, {1, 1});
  ASSERT_TRUE(blend);
  EXPECT_TRUE(blend->rotation.coeffs().allFinite());
}

}  // namespace
}  // namespace pavilion
