/*
 * Checks that composing, decomposing and inverting 4x4 transforms agree with one another, and that
 * the quaternion helpers hold at their edge cases. Parts go through composeTransform into a matrix
 * and come back through decomposeTransform, and the tests compare the parts or the matrix rebuilt
 * from them. The random trials use fixed seeds, so a failure repeats on the same toolchain.
 */
#include "rig/objects/transform_math.h"

#include <random>

#include <gtest/gtest.h>

#include "rig/objects/rotation_order.h"

namespace pavilion {
namespace {

// Four independent normal values favour no direction in 4D, so normalising them spreads the
// rotations evenly.
Eigen::Quaterniond randomRotation(std::mt19937& random) {
  std::normal_distribution<double> normal;
  return Eigen::Quaterniond(normal(random), normal(random), normal(random), normal(random)).normalized();
}

// q and -q are the same rotation, hence the inner abs. Both must have unit length. The dot product
// is the cosine of half the angle between them, so 1e-9 lets about 9e-5 radians through.
bool sameRotation(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
  return std::abs(std::abs(a.dot(b)) - 1.0) < 1e-9;
}

TEST(TransformMathTest, ComposeAppliesScaleThenRotationThenTranslation) {
  const Eigen::Quaterniond turn(Eigen::AngleAxisd(3.141592653589793 / 2, Eigen::Vector3d::UnitZ()));
  const Eigen::Matrix4d m = rig::composeTransform({1, 2, 3}, turn, {2, 1, 1});
  // (1,0,0) scaled to (2,0,0), turned to (0,2,0), moved to (1,4,3).
  const Eigen::Vector4d p = m * Eigen::Vector4d(1, 0, 0, 1);
  EXPECT_TRUE(p.isApprox(Eigen::Vector4d(1, 4, 3, 1), 1e-12));
}

TEST(TransformMathTest, DecomposeUndoesCompose) {
  std::mt19937 random(3);
  // Sizes stay above zero because a zero loses an axis and a negative sign may come back on
  // another one, so the parts would not compare one to one.
  std::uniform_real_distribution<double> value(-5.0, 5.0), size(0.1, 4.0);
  for (int trial = 0; trial < 200; ++trial) {
    rig::TransformParts parts;
    parts.position = {value(random), value(random), value(random)};
    parts.scale = {size(random), size(random), size(random)};
    parts.rotation = randomRotation(random);
    const rig::TransformParts back = rig::decomposeTransform(rig::composeTransform(parts));
    ASSERT_TRUE(back.position.isApprox(parts.position, 1e-12));
    ASSERT_TRUE(back.scale.isApprox(parts.scale, 1e-12));
    ASSERT_TRUE(sameRotation(back.rotation, parts.rotation));
  }
}

TEST(TransformMathTest, DegenerateScalesDecomposeWithoutNaN) {
  const Eigen::Quaterniond turn = rig::eulerToQuaternion({20, 30, 40}, rig::RotationOrder::XYZ);
  // A zero scale wipes out a matrix column, so the rotation cannot be recovered and is not
  // compared with turn.
  const Eigen::Vector3d cases[] = {{0, 1, 1}, {1, 0, 2}, {0, 0, 3}, {0, 0, 0}, {-2, 1, 1}};
  for (const Eigen::Vector3d& scale : cases) {
    const Eigen::Matrix4d m = rig::composeTransform({1, 2, 3}, turn, scale);
    const rig::TransformParts back = rig::decomposeTransform(m);
    ASSERT_TRUE(back.scale.allFinite() && back.rotation.coeffs().allFinite()) << scale.transpose();
    EXPECT_NEAR(back.rotation.norm(), 1.0, 1e-12);
    // Signs may move between axes, so magnitudes are compared. isApprox is relative to the smaller
    // norm, which leaves no tolerance around zero, hence the way out for the all-zero scale.
    EXPECT_TRUE(back.scale.cwiseAbs().isApprox(scale.cwiseAbs(), 1e-12) || scale.isZero()) << scale.transpose();
    // Whatever rotation was chosen, the parts rebuild the matrix.
    EXPECT_TRUE(rig::composeTransform(back).isApprox(m, 1e-12)) << scale.transpose();
    const Eigen::Matrix4d inverse = rig::inverseTransform(m);
    EXPECT_TRUE(inverse.allFinite()) << scale.transpose();
  }
  // A mirror is carried by a negative X scale.
  EXPECT_LT(rig::decomposeTransform(rig::composeTransform({0, 0, 0}, turn, {1, -1, 1})).scale.x(), 0.0);
}

TEST(TransformMathTest, InverseTransformInvertsRegularMatrices) {
  const Eigen::Matrix4d m = rig::composeTransform({1, -2, 3}, rig::eulerToQuaternion({10, 80, -30}, rig::RotationOrder::ZXY), {2, 3, 0.5});
  EXPECT_TRUE((rig::inverseTransform(m) * m).isApprox(Eigen::Matrix4d::Identity(), 1e-12));
}

TEST(TransformMathTest, InverseRotationOfZeroIsZero) {
  const Eigen::Quaterniond zero = rig::inverseRotation(Eigen::Quaterniond(0, 0, 0, 0));
  EXPECT_EQ(zero.coeffs(), Eigen::Vector4d::Zero());
  const Eigen::Quaterniond q(2, 0, 0, 0);  // inverse of a non-unit quaternion: conjugate / |q|^2
  // The constructor takes w first but coeffs() stores it last: 2 / 4 = 0.5 lands in the fourth
  // place.
  EXPECT_TRUE(rig::inverseRotation(q).coeffs().isApprox(Eigen::Vector4d(0, 0, 0, 0.5)));
}

TEST(TransformMathTest, ShortestRotationTurnsOneDirectionOntoAnother) {
  std::mt19937 random(5);
  std::normal_distribution<double> normal;
  for (int trial = 0; trial < 100; ++trial) {
    const Eigen::Vector3d from = Eigen::Vector3d(normal(random), normal(random), normal(random)).normalized();
    const Eigen::Vector3d to = Eigen::Vector3d(normal(random), normal(random), normal(random)).normalized();
    ASSERT_TRUE((rig::shortestRotation(from, to) * from).isApprox(to, 1e-9));
  }
  const Eigen::Vector3d z = Eigen::Vector3d::UnitZ();
  // Comparing coefficients also rules out the negated identity, which is the same rotation.
  EXPECT_TRUE(rig::shortestRotation(z, z).coeffs().isApprox(Eigen::Quaterniond::Identity().coeffs()));
  // Opposite directions: a half turn about an axis perpendicular to the first.
  for (const Eigen::Vector3d& from : {Eigen::Vector3d(0, 0, -1), Eigen::Vector3d(1, 0, 0)}) {
    // The cross product of opposite vectors is zero, so it cannot supply the axis here.
    const Eigen::Quaterniond half = rig::shortestRotation(from, -from);
    EXPECT_TRUE((half * from).isApprox(-from, 1e-12)) << from.transpose();
    // w is the cosine of half the angle, which is 0 for a half turn.
    EXPECT_NEAR(half.w(), 0.0, 1e-12);
  }
}

}  // namespace
}  // namespace pavilion
