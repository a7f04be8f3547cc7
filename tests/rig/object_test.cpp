/*
 * Checks the transforms of scene objects against matrices composed independently from the same
 * numbers. Helpers turn a pose into XML, nest objects inside one another and wrap them into a rig,
 * which is then linked and queried. The tests cover local and world matrices, the channels
 * measured against the rest pose, degenerate scales and angles, and a dependency cycle between
 * parent and child. Loading, saving and copying are checked at the end.
 */
#include "rig/objects/object.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "support/reference_rotation.h"
#include "support/linked_rig.h"
#include "rig/nodes/vector.h"

namespace pavilion {
namespace {

using test::kRotationOrderNames;
using test::referenceRotation;
using test::buildLinkedRig;

// Angles are in degrees. The defaults describe the identity transform, so a test sets just what it
// is about. The order string is not owned and must outlive the pose; literals and the shared name
// table do.
struct Pose {
  Eigen::Vector3d position = Eigen::Vector3d::Zero();
  Eigen::Vector3d orientation = Eigen::Vector3d::Zero();
  Eigen::Vector3d scale = Eigen::Vector3d::Ones();
  Eigen::Vector3d jointOrientation = Eigen::Vector3d::Zero();
  Eigen::Vector3d rotationAxis = Eigen::Vector3d::Zero();
  const char* order = "XYZ";
};

std::string vectorText(const char* name, const Eigen::Vector3d& v) {
  std::string text = std::string("<vector name=\"") + name + "\">";
  const char* axes[] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    char value[64];
    // Seventeen significant digits bring a double back exactly, so the text adds no error to the
    // tight matrix comparisons.
    std::snprintf(value, sizeof value, "%.17g", v[i]);
    text += std::string("<scalar name=\"") + axes[i] + "\" value=\"" + value + "\" free=\"true\"/>";
  }
  return text + "</vector>";
}

// The inner text goes before the closing tag, which makes nested objects children of this one.
std::string objectText(const std::string& name, const Pose& pose, const std::string& inner = "") {
  return "<object name=\"" + name + "\" rotation_order=\"" + pose.order + "\" joint=\"true\">" +
         vectorText("position", pose.position) + vectorText("orientation", pose.orientation) +
         vectorText("scale", pose.scale) + vectorText("joint_orientation", pose.jointOrientation) +
         vectorText("rotation_axis", pose.rotationAxis) + inner + "</object>";
}

std::string rigText(const std::string& scene) {
  return "<control_rig><muscle_rig name=\"muscle_rig\"/><base_rig name=\"base_rig\"><object name=\"scene\">" + scene +
         "</object></base_rig></control_rig>";
}

// A vector is scaled first, then turned by the rotation axis, the orientation and the joint
// orientation, and moved last. The joint orientation is in XYZ order whatever the object's own
// order is; the two other rotations follow that order.
Eigen::Matrix4d referenceLocal(const Pose& pose) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.topLeftCorner<3, 3>() = referenceRotation(pose.jointOrientation, "XYZ") *
                            referenceRotation(pose.orientation, pose.order) *
                            referenceRotation(pose.rotationAxis, pose.order) * pose.scale.asDiagonal();
  m.topRightCorner<3, 1>() = pose.position;
  return m;
}

TEST(ObjectTest, NinetyDegreesAboutXTakesYOntoZ) {
  Pose pose;
  pose.orientation = {90, 0, 0};
  auto rig = buildLinkedRig(rigText(objectText("a", pose)));
  rig::Object* object = rig->resolveAs<rig::Object>("/base_rig/scene/a");
  ASSERT_NE(object, nullptr);
  // The fourth component is 0, so y is turned as a direction and a translation would not affect
  // it.
  const Eigen::Vector4d y = object->worldMatrix() * Eigen::Vector4d(0, 1, 0, 0);
  EXPECT_TRUE(y.head<3>().isApprox(Eigen::Vector3d::UnitZ(), 1e-12));
}

// Over twelve trials each of the three objects goes through the six orders twice. Within a trial
// their orders differ, so using a parent's order for its child would show.
TEST(ObjectTest, ChainsOfObjectsMatchTheReferenceInEveryOrder) {
  std::mt19937 random(21);
  std::uniform_real_distribution<double> angle(-180.0, 180.0), offset(-3.0, 3.0), size(0.5, 2.0);
  auto randomPose = [&](const char* order) {
    Pose pose;
    pose.order = order;
    pose.position = {offset(random), offset(random), offset(random)};
    pose.orientation = {angle(random), angle(random), angle(random)};
    pose.scale = {size(random), size(random), size(random)};
    pose.jointOrientation = {angle(random), angle(random), angle(random)};
    pose.rotationAxis = {angle(random), angle(random), angle(random)};
    return pose;
  };
  for (int trial = 0; trial < 12; ++trial) {
    const Pose a = randomPose(kRotationOrderNames[trial % 6]);
    const Pose b = randomPose(kRotationOrderNames[(trial + 1) % 6]);
    const Pose c = randomPose(kRotationOrderNames[(trial + 4) % 6]);
    auto rig = buildLinkedRig(rigText(objectText("a", a, objectText("b", b, objectText("c", c)))));
    rig::Object* leaf = rig->resolveAs<rig::Object>("/base_rig/scene/a/b/c");
    ASSERT_NE(leaf, nullptr);
    // Parents stand on the left: a point in the leaf's space passes through c, then b, then a.
    const Eigen::Matrix4d expected = referenceLocal(a) * referenceLocal(b) * referenceLocal(c);
    ASSERT_TRUE(leaf->worldMatrix().isApprox(expected, 1e-10)) << trial;
    ASSERT_TRUE(leaf->localMatrix().isApprox(referenceLocal(c), 1e-12)) << trial;
  }
}

// There is no rig update between setting and reading, so the channels have to follow the current
// port values directly.
std::vector<float> channelsAfter(rig::Object& object, const Eigen::Vector3d& orientation) {
  object.orientation()->set(orientation.array());
  return object.channelValues();
}

// The loaded pose is the rest pose. Translation channels are differences and scale channels are
// ratios: x moves from 1 to 1.5 and gives 0.5, while scales of 1 and 4 against 2 give 0.5 and 2.
TEST(ObjectTest, ChannelsMeasureAgainstTheRestPose) {
  for (const char* order : kRotationOrderNames) {
    Pose pose;
    pose.order = order;
    pose.position = {1, 2, 3};
    pose.orientation = {10, -20, 30};
    pose.scale = {2, 2, 2};
    auto rig = buildLinkedRig(rigText(objectText("a", pose)));
    rig::Object* object = rig->resolveAs<rig::Object>("/base_rig/scene/a");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->channelNames(),
              (std::vector<std::string>{"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz"}));
    // At rest: no translation, no rotation, unit scale.
    const std::vector<float> atRest = object->channelValues();
    const std::vector<float> expectedRest = {0, 0, 0, 0, 0, 0, 1, 1, 1};
    ASSERT_EQ(atRest.size(), expectedRest.size());
    for (std::size_t i = 0; i < atRest.size(); ++i) EXPECT_NEAR(atRest[i], expectedRest[i], 1e-6) << order << " " << i;

    object->position()->set(Eigen::Array3d(1.5, 2, 3));
    object->scale()->set(Eigen::Array3d(1, 2, 4));
    const std::vector<float> values = channelsAfter(*object, {40, 25, -60});
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[6], 0.5f);
    EXPECT_FLOAT_EQ(values[8], 2.0f);
    // The rotation channels turn the rest orientation into the current one.
    const Eigen::Vector3d r(values[3], values[4], values[5]);
    // Channel rotations apply on the right of the rest rotation, so they cannot be had by
    // subtracting Euler angles. The looser tolerance allows for channels being floats.
    const Eigen::Matrix3d restored = referenceRotation({10, -20, 30}, order) * referenceRotation(r, order);
    EXPECT_TRUE(restored.isApprox(referenceRotation({40, 25, -60}, order), 1e-5)) << order;
  }
}

// The rest scale holds zeros, so the scale ratios divide by zero, and a y angle of 90 in XYZ order
// is the gimbal lock where x and z turn about the same axis.
TEST(ObjectTest, ZeroScalesAndGimbalLockGiveNoNaN) {
  Pose pose;
  pose.scale = {0, 1, 0};
  pose.orientation = {0, 90, 0};
  auto rig = buildLinkedRig(rigText(objectText("a", pose, objectText("b", Pose{}))));
  rig::Object* object = rig->resolveAs<rig::Object>("/base_rig/scene/a");
  object->scale()->set(Eigen::Array3d(0, 0, 3));
  const std::vector<float> values = channelsAfter(*object, {30, 90, 10});
  // The last channel is left out here because it is infinite, which is checked separately below.
  for (float v : {values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]}) {
    EXPECT_FALSE(std::isnan(v));
  }
  EXPECT_EQ(values[6], 0.0f);  // 0 / 0
  EXPECT_EQ(values[7], 0.0f);  // 0 / 1
  EXPECT_TRUE(std::isinf(values[8]));  // 3 / 0 stays infinite
  rig::Object* child = rig->resolveAs<rig::Object>("/base_rig/scene/a/b");
  // The child's world matrix multiplies by the current scale, where zeros flatten it but divide
  // nothing.
  EXPECT_TRUE(child->worldMatrix().allFinite());
}

TEST(ObjectTest, WorldMatricesFollowEachEvaluation) {
  // "a" takes its position from a constraint on its own child "b", so b's
  // world matrix is asked for while a is still evaluating.
  auto rig = buildLinkedRig(R"(<control_rig><muscle_rig name="muscle_rig"/><base_rig name="base_rig">
      <object name="scene"><object name="a" joint="true">
        <vector name="position" source="/base_rig/functions/follow/constrained_position"/>
        <vector name="orientation"><scalar name="z" value="30" free="true"/></vector>
        <object name="b" joint="true"><vector name="position"><scalar name="x" value="1" free="true"/></vector></object>
      </object></object>
      <function_group name="functions"><position_constraint name="follow" constrained_object="/base_rig/scene/a">
        <source_objects><object path="/base_rig/scene/a/b"/></source_objects>
        <scalar_array name="weights"><scalar value="1"/></scalar_array>
      </position_constraint></function_group></base_rig></control_rig>)");
  rig::Object* a = rig->resolveAs<rig::Object>("/base_rig/scene/a");
  rig::Object* b = rig->resolveAs<rig::Object>("/base_rig/scene/a/b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (int frame = 0; frame < 4; ++frame) {
    // Both ends of the cycle change in each frame, for example b to x 3 and a to 60 degrees in
    // frame 2, so a world matrix kept from an earlier frame or from the middle of an update would
    // not match.
    test::scalarAt(*b, "position/x").set(1.0 + frame);
    test::scalarAt(*a, "orientation/z").set(30.0 * frame);
    rig->update();
    // Whatever order the cycle evaluated in, the matrices agree with the
    // values the frame ended with.
    const Eigen::Matrix4d worldA = a->worldMatrix();
    // The scene object above has default ports and adds no transform, so world and local matrix of
    // a must agree.
    EXPECT_TRUE(worldA.isApprox(a->localMatrix(), 1e-12)) << frame;
    EXPECT_TRUE(b->worldMatrix().isApprox(worldA * b->localMatrix(), 1e-12)) << frame;
  }
}

// An unknown rotation order falls back to XYZ. The deformer attribute gives the object transform
// channels, and on saving it is written as joint.
TEST(ObjectTest, LoadsAndSavesItsAttributes) {
  auto rig = buildLinkedRig(rigText(
      "<object name=\"d\" deformer=\"true\" rotation_order=\"ZYX\"><object name=\"e\" rotation_order=\"bad\"/>"
      "<scalar_array name=\"extra\"/></object>"));
  rig::Object* d = rig->resolveAs<rig::Object>("/base_rig/scene/d");
  rig::Object* e = rig->resolveAs<rig::Object>("/base_rig/scene/d/e");
  ASSERT_NE(d, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(d->rotationOrder(), rig::RotationOrder::ZYX);
  EXPECT_EQ(d->channelKind(), rig::ChannelKind::Transform);
  EXPECT_EQ(e->rotationOrder(), rig::RotationOrder::XYZ);
  EXPECT_EQ(e->channelKind(), rig::ChannelKind::None);
  EXPECT_TRUE(e->parentDriven());
  EXPECT_EQ(d->objects().size(), 1u);
  EXPECT_EQ(d->scalarArrays().size(), 1u);
  // A scale port defaults to 1, the other ports to 0.
  EXPECT_EQ(e->scale()->value().matrix(), Eigen::Vector3d::Ones());
  EXPECT_EQ(e->position()->value().matrix(), Eigen::Vector3d::Zero());
  // Ports first, then arrays, then objects.
  EXPECT_EQ(d->childNode(0)->name(), "position");
  EXPECT_EQ(d->childNode(4)->name(), "rotation_axis");

  const std::string saved = test::toText(*d);
  EXPECT_NE(saved.find("joint=\"true\""), std::string::npos) << saved;
  EXPECT_EQ(saved.find("deformer"), std::string::npos) << saved;
  EXPECT_NE(saved.find("rotation_order=\"ZYX\""), std::string::npos) << saved;
  const std::string child = test::toText(*e);
  EXPECT_EQ(child.find("rotation_order"), std::string::npos) << child;
  EXPECT_EQ(child.find("scale"), std::string::npos) << child;  // default ports are left out
}

TEST(ObjectTest, CopiesKeepTheirTransform) {
  Pose pose;
  pose.order = "YZX";
  pose.orientation = {10, 20, 30};
  pose.position = {1, 0, 0};
  auto rig = buildLinkedRig(rigText(objectText("a", pose)));
  rig::Object* object = rig->resolveAs<rig::Object>("/base_rig/scene/a");
  // The copy is used without being linked, so its matrix has to come from values and a rotation
  // order that were copied along.
  std::unique_ptr<rig::ControlNode> copy = rig::ControlNodeFactory::instance()->copy(*object);
  auto* copied = dynamic_cast<rig::Object*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->rotationOrder(), rig::RotationOrder::YZX);
  EXPECT_TRUE(copied->localMatrix().isApprox(object->localMatrix()));
}

}  // namespace
}  // namespace pavilion
