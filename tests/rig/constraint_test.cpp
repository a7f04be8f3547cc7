/*
 * Builds small rigs from XML text, updates them and compares the transforms with values worked out
 * by hand or from reference rotations. A constraint blends its sources by weight and writes the
 * result, in the space of the target's parent, to output vectors. The target follows through port
 * vectors whose source attribute names those outputs. Results are therefore read after update(),
 * which carries the values along this path. Further tests destroy linked objects and save and
 * reload a rig, to see that the links are dropped or kept as they should be.
 */
#include "rig/objects/constraints.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/linked_rig.h"
#include "rig/objects/object.h"
#include "support/reference_rotation.h"

namespace pavilion {
namespace {

using test::buildLinkedRig;

// Seventeen significant digits bring a double back unchanged from text, so tolerances as tight as
// 1e-12 measure the constraint and not the formatting.
std::string xyz(const char* name, double x, double y, double z, const char* extra = "") {
  char text[512];
  std::snprintf(text, sizeof text,
                "<vector name=\"%s\" %s><scalar name=\"x\" value=\"%.17g\"/><scalar name=\"y\" value=\"%.17g\"/>"
                "<scalar name=\"z\" value=\"%.17g\"/></vector>",
                name, extra, x, y, z);
  return text;
}

std::string sourcesText(std::initializer_list<const char*> paths) {
  std::string text = "<source_objects>";
  for (const char* path : paths) text += std::string("<object path=\"") + path + "\"/>";
  return text + "</source_objects>";
}

// std::to_string keeps six decimals, which is exact for the whole-number weights used here.
std::string weightsText(std::initializer_list<double> weights) {
  std::string text = "<scalar_array name=\"weights\">";
  for (double w : weights) text += "<scalar value=\"" + std::to_string(w) + "\"/>";
  return text + "</scalar_array>";
}

// A scene with two sources and a constrained object "target" under "parent";
// `link` is the target's port vectors that read the constraint's outputs.
std::string rigText(const std::string& parent, const std::string& targetPorts, const std::string& constraint,
                    const std::string& sources = xyz("position", 0, 0, 0) + "</object><object name=\"s1\">" +
                                                 xyz("position", 10, 0, 0)) {
  // `sources` lands inside the object s0 and is expected to close it and open s1 halfway, as the
  // default text does. The target's rotation order differs from the XYZ order of the reference
  // rotations, so an orientation output written in the wrong order would turn the target wrongly.
  return "<control_rig><muscle_rig name=\"muscle_rig\"/><base_rig name=\"base_rig\"><object name=\"scene\">"
         "<object name=\"s0\">" + sources + "</object>"
         "<object name=\"parent\">" + parent + "<object name=\"target\" joint=\"true\" rotation_order=\"YZX\">" +
         targetPorts + "</object></object></object><function_group name=\"functions\">" + constraint +
         "</function_group></base_rig></control_rig>";
}

const char* const kTarget = "/base_rig/scene/parent/target";

// The name "c" is fixed because the port vectors read their values from /base_rig/functions/c.
std::string positionConstraint(const std::string& body, const char* constrained = kTarget) {
  return std::string("<position_constraint name=\"c\" constrained_object=\"") + constrained + "\">" + body +
         "</position_constraint>";
}

// This link is how the target takes up the position that the constraint works out.
const std::string kReadsPosition = "<vector name=\"position\" source=\"/base_rig/functions/c/constrained_position\"/>";

// Updates first, so that the matrix reflects the current sources; its last column holds the
// position. The path must resolve to an object, since the result is dereferenced directly.
Eigen::Vector3d worldPosition(rig::ControlRigRoot& rig, const char* path = kTarget) {
  rig.update();
  return rig.resolveAs<rig::Object>(path)->worldMatrix().topRightCorner<3, 1>();
}

TEST(ConstraintTest, WeightedPositionInTheParentSpace) {
  const std::string parent = xyz("position", 1, 2, 0) + xyz("orientation", 0, 0, 90) + xyz("scale", 2, 2, 2);
  auto rig = buildLinkedRig(rigText(
      parent, kReadsPosition,
      positionConstraint(sourcesText({"/base_rig/scene/s0", "/base_rig/scene/s1"}) + weightsText({1, 3}))));
  // The mean is (1 * 0 + 3 * 10) / 4 = 7.5. The target reaches it in world space although its
  // parent is moved, turned and scaled, because the output makes up for the parent's transform.
  EXPECT_TRUE(worldPosition(*rig).isApprox(Eigen::Vector3d(7.5, 0, 0), 1e-12)) << worldPosition(*rig).transpose();
  const rig::Vector& output = test::vectorAt(*rig, "/base_rig/functions/c/constrained_position");
  // (7.5, 0, 0) - (1, 2, 0) = (6.5, -2, 0), turned back by -90 degrees about Z and halved.
  EXPECT_TRUE(output.value().matrix().isApprox(Eigen::Vector3d(-1, -3.25, 0), 1e-12));
  // The link works both ways: the constrained object also knows the constraint that drives it.
  ASSERT_EQ(rig->resolveAs<rig::Object>(kTarget)->constraints().size(), 1u);
}

TEST(ConstraintTest, WeightsAndUnresolvedPaths) {
  // A parent away from the origin also keeps the comparison meaningful: isApprox() scales its
  // tolerance with the vectors, so against a zero vector it would demand exact equality.
  const Eigen::Vector3d untouched(1, 2, 3);  // the parent's position: the output stays (0, 0, 0)
  const std::string parent = xyz("position", 1, 2, 3);
  // In the first case the second source has no weight of its own and counts 1, so (3 * 0 + 1 * 10)
  // / 4 = 2.5. An empty weight list does not work that way and leaves the output alone. Where a
  // single source remains, its weight cancels out: 2 * 10 / 2 = 10. The path "s0" does not resolve
  // because it is not given from the root.
  struct Case {
    const char* what;
    std::string body;
    const char* constrained;
    Eigen::Vector3d expected;
  } cases[] = {
      {"a source beyond the weights weighs 1", sourcesText({"/base_rig/scene/s0", "/base_rig/scene/s1"}) + weightsText({3}),
       kTarget, {2.5, 0, 0}},
      {"all weights 0", sourcesText({"/base_rig/scene/s0", "/base_rig/scene/s1"}) + weightsText({0, 0}), kTarget,
       untouched},
      {"no weights", sourcesText({"/base_rig/scene/s0", "/base_rig/scene/s1"}), kTarget, untouched},
      {"no sources", weightsText({1}), kTarget, untouched},
      {"unresolvable sources are skipped",
       sourcesText({"/base_rig/scene/nothing", "", "/base_rig/scene/s1"}) + weightsText({2}), kTarget, {10, 0, 0}},
      {"only unresolvable sources", sourcesText({"/nothing", "s0"}) + weightsText({1}), kTarget, untouched},
      {"unresolvable constrained object", sourcesText({"/base_rig/scene/s1"}) + weightsText({1}), "/base_rig/nothing",
       untouched},
  };
  for (const Case& c : cases) {
    auto rig = buildLinkedRig(rigText(parent, kReadsPosition, positionConstraint(c.body, c.constrained)));
    const Eigen::Vector3d position = worldPosition(*rig);
    // Dividing by a weight sum of zero would show up here as a value that is not finite.
    EXPECT_TRUE(position.allFinite()) << c.what;
    EXPECT_TRUE(position.isApprox(c.expected, 1e-12)) << c.what << ": " << position.transpose();
  }
}

TEST(ConstraintTest, DestroyedSourcesAndTargetsAreForgotten) {
  auto rig = buildLinkedRig(rigText(
      "", kReadsPosition,
      positionConstraint(sourcesText({"/base_rig/scene/s0", "/base_rig/scene/s1"}) + weightsText({1, 1}))));
  EXPECT_TRUE(worldPosition(*rig).isApprox(Eigen::Vector3d(5, 0, 0)));
  rig::Object* scene = rig->resolveAs<rig::Object>("/base_rig/scene");
  // removeChild() hands over ownership, and reset() destroys the object at once. The next update
  // would read freed memory if the constraint still held a pointer to it.
  scene->removeChild(rig->resolveAs<rig::Object>("/base_rig/scene/s0")).reset();
  // With s0 gone the mean moves from (0 + 10) / 2 = 5 to the position of s1 alone.
  EXPECT_TRUE(worldPosition(*rig).isApprox(Eigen::Vector3d(10, 0, 0)));
  auto* constraint = rig->resolveAs<rig::PositionConstraint>("/base_rig/functions/c");
  ASSERT_NE(constraint, nullptr);
  EXPECT_EQ(constraint->sources().size(), 1u);
  rig::Object* parent = rig->resolveAs<rig::Object>("/base_rig/scene/parent");
  parent->removeChild(rig->resolveAs<rig::Object>(kTarget)).reset();
  // The constraint outlives its target and has to notice the loss by itself, before anything is
  // linked again.
  EXPECT_EQ(constraint->constrained(), nullptr);
  rig->baseRig()->link();  // the output list drops the removed joint
  rig->update();  // nothing left to constrain, nothing to crash on
}

// Decomposing the matrix separates the rotation from the scale, which the upper left block would
// still contain.
Eigen::Matrix3d worldRotation(rig::Object& object) {
  const Eigen::Matrix4d world = object.worldMatrix();
  return rig::decomposeTransform(world).rotation.toRotationMatrix();
}

// The parent is turned about three axes and scaled unevenly, so a conversion into its space that
// leaves out a part gives a visibly different result.
const std::string kFramedParent =
    xyz("position", 1, 2, 3) + xyz("orientation", 10, 20, 45) + xyz("scale", 1, 2, 3);
// These two rotations are applied along with the target's orientation, so the output has to allow
// for them to reach the wanted rotation.
const std::string kFramedTarget = xyz("joint_orientation", 10, 0, 0) + xyz("rotation_axis", 0, 5, 30);

TEST(ConstraintTest, OrientationMatchesTheSourceRotationAndOffset) {
  const std::string sources = xyz("orientation", 30, 40, 50) + "</object><object name=\"s1\">";
  auto rig = buildLinkedRig(rigText(
      kFramedParent,
      kFramedTarget + "<vector name=\"orientation\" source=\"/base_rig/functions/c/constrained_orientation\"/>",
      std::string("<orientation_constraint name=\"c\" constrained_object=\"") + kTarget + "\">" +
          sourcesText({"/base_rig/scene/s0"}) + weightsText({1}) + xyz("offset", 0, 0, 20) +
          "</orientation_constraint>",
      sources));
  rig->update();
  // The offset stands on the right, so it turns the target about the source's own axes and not
  // about those of the world.
  const Eigen::Matrix3d expected =
      test::referenceRotation({30, 40, 50}, "XYZ") * test::referenceRotation({0, 0, 20}, "XYZ");
  // Parent rotation times the object's joint orientation, orientation and
  // rotation axis gives the wanted world rotation (scales aside).
  rig::Object* target = rig->resolveAs<rig::Object>(kTarget);
  // The local matrix is used because the uneven parent scale shears the world matrix, from which
  // the pure rotation could not be read directly.
  const Eigen::Matrix3d parentRotation = test::referenceRotation({10, 20, 45}, "XYZ");
  const Eigen::Matrix3d local = target->localMatrix().topLeftCorner<3, 3>();
  EXPECT_TRUE((parentRotation * local).isApprox(expected, 1e-9));
}

TEST(ConstraintTest, ScaleDividesByTheParentScale) {
  // The second object stays empty and is not among the sources of this constraint.
  const std::string sources = xyz("scale", 3, 0, 4) + "</object><object name=\"s1\">";
  auto rig = buildLinkedRig(rigText(
      xyz("scale", 2, 0, 1),
      "<vector name=\"scale\" source=\"/base_rig/functions/c/constrained_scale\"/>",
      std::string("<scale_constraint name=\"c\" constrained_object=\"") + kTarget + "\">" +
          sourcesText({"/base_rig/scene/s0"}) + weightsText({1}) + xyz("offset", 1, 1, 0.5) + "</scale_constraint>",
      sources));
  rig->update();
  // Each axis is the source scale times the offset, divided by the parent scale: 3 * 1 / 2 = 1.5
  // for x and 4 * 0.5 / 1 = 2 for z. On y both scales are zero, and the output is 0 instead of a
  // NaN that would spread into the target's matrix.
  const Eigen::Array3d scale = test::vectorAt(*rig, "/base_rig/functions/c/constrained_scale").value();
  EXPECT_DOUBLE_EQ(scale[0], 1.5);
  EXPECT_EQ(scale[1], 0.0);  // 0 / 0
  EXPECT_DOUBLE_EQ(scale[2], 2.0);
}

TEST(ConstraintTest, PoseFollowsTheSourceWithItsLocalOffsets) {
  const std::string sources = xyz("position", 1, 1, 1) + xyz("orientation", 0, 30, 0) +
                              "</object><object name=\"s1\">" + xyz("position", 5, 0, 0);
  // The first entry of each array belongs to the first source. s1 has a position too but is not
  // listed as a source, so it must not affect the result.
  const std::string offsets =
      "<vector_array name=\"position_offsets\">" + xyz("p0", 0, 2, 0) + "</vector_array>"
      "<vector_array name=\"orientation_offsets\">" + xyz("o0", 90, 0, 0) + "</vector_array>";
  auto rig = buildLinkedRig(rigText(
      kFramedParent,
      kFramedTarget + "<vector name=\"position\" source=\"/base_rig/functions/c/constrained_position\"/>"
                      "<vector name=\"orientation\" source=\"/base_rig/functions/c/constrained_orientation\"/>",
      std::string("<pose_constraint name=\"c\" constrained_object=\"") + kTarget + "\">" +
          sourcesText({"/base_rig/scene/s0"}) + weightsText({1}) + offsets + "</pose_constraint>",
      sources));
  rig->update();
  rig::Object* target = rig->resolveAs<rig::Object>(kTarget);
  const Eigen::Matrix3d sourceRotation = test::referenceRotation({0, 30, 0}, "XYZ");
  // The position offset is given in the source's own axes and is turned with it. A turn about Y
  // leaves (0, 2, 0) as it is, so the target is expected at (1, 3, 1).
  const Eigen::Vector3d expectedPosition = Eigen::Vector3d(1, 1, 1) + sourceRotation * Eigen::Vector3d(0, 2, 0);
  const Eigen::Vector3d position = target->worldMatrix().topRightCorner<3, 1>();
  EXPECT_TRUE(position.isApprox(expectedPosition, 1e-9));
  // As with the orientation constraint, the offset is applied on the source's side, and the
  // parent's rotation is multiplied back in before comparing.
  const Eigen::Matrix3d expected = sourceRotation * test::referenceRotation({90, 0, 0}, "XYZ");
  const Eigen::Matrix3d local = target->localMatrix().topLeftCorner<3, 3>();
  EXPECT_TRUE((test::referenceRotation({10, 20, 45}, "XYZ") * local).isApprox(expected, 1e-9));
}

TEST(ConstraintTest, AimTurnsTheAimAxisTowardsTheSources) {
  // The target sits at the origin, so the direction is the source position scaled to length 1: (0,
  // 3, 4) has length 5 and gives (0, 0.6, 0.8). The source at (0, 0, 5) lies exactly opposite the
  // aim axis, where the cross product of the two directions is zero and gives no axis to turn
  // about; a half turn is still expected.
  struct Case {
    Eigen::Vector3d at;
    Eigen::Vector3d expected;  // where the aim axis (0, 0, -1) ends up
  } cases[] = {
      {{0, 0, -5}, {0, 0, -1}}, {{5, 0, 0}, {1, 0, 0}}, {{0, 3, 4}, {0, 0.6, 0.8}}, {{0, 0, 5}, {0, 0, 1}},
      {{0, 0, 0}, {0, 0, -1}},  // no direction: no turn
  };
  for (const Case& c : cases) {
    const std::string sources = xyz("position", c.at.x(), c.at.y(), c.at.z()) + "</object><object name=\"s1\">";
    auto rig = buildLinkedRig(rigText(
        "", "<vector name=\"orientation\" source=\"/base_rig/functions/c/constrained_orientation\"/>",
        std::string("<aim_constraint name=\"c\" constrained_object=\"") + kTarget + "\">" +
            sourcesText({"/base_rig/scene/s0"}) + weightsText({1}) + "</aim_constraint>",
        sources));
    rig->update();
    // Only the direction of the aim axis is compared, so a roll about that axis would go
    // unnoticed.
    const Eigen::Vector3d axis = worldRotation(*rig->resolveAs<rig::Object>(kTarget)) * Eigen::Vector3d(0, 0, -1);
    EXPECT_TRUE(axis.isApprox(c.expected, 1e-9)) << c.at.transpose() << " -> " << axis.transpose();
  }
}

TEST(ConstraintTest, SavingKeepsTheLinks) {
  auto rig = buildLinkedRig(rigText(
      "", kReadsPosition,
      "<aim_constraint name=\"a\" aim_x=\"1\" aim_z=\"0\"/>" +
          positionConstraint(sourcesText({"/base_rig/scene/s0", "/base_rig/scene/s1"}) + weightsText({1, 3}))));
  const std::string saved = test::toText(*rig);
  EXPECT_NE(saved.find("constrained_object=\"/base_rig/scene/parent/target\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("<object path=\"/base_rig/scene/s1\"/>"), std::string::npos) << saved;
  EXPECT_NE(saved.find("aim_x=\"1.000000\""), std::string::npos) << saved;
  // Rebuilding from the saved text proves more than the searches above: the paths must resolve
  // again and lead to the same weighted mean of 7.5.
  auto reloaded = buildLinkedRig(saved);
  EXPECT_TRUE(worldPosition(*reloaded).isApprox(Eigen::Vector3d(7.5, 0, 0), 1e-12));
  auto* aim = reloaded->resolveAs<rig::AimConstraint>("/base_rig/functions/a");
  ASSERT_NE(aim, nullptr);
  // An exact comparison is possible because 1 and 0 lose nothing when written with six decimals.
  EXPECT_EQ(aim->aimAxis(), Eigen::Vector3d(1, 0, 0));
}

}  // namespace
}  // namespace pavilion
