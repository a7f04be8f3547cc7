/*
 * Builds control rigs from XML text and checks how muscles move them: an activation is set, the
 * rig is updated, and the pose is read back from the base rig. The fixture tests share one rig
 * description, which is built and linked afresh for every test. The rotation tests use a smaller
 * rig with one muscle and compare orientations as matrices. The loading tests look at refused
 * attributes and the log, and the saving tests require that saved text survives another load and
 * save unchanged.
 */
#include "rig/muscles/muscle.h"

#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "support/linked_rig.h"
#include "rig/muscles/muscle_array.h"
#include "rig/muscles/muscle_component.h"
#include "rig/objects/object.h"
#include "support/reference_rotation.h"
#include "rig/muscles/rotation.h"
#include "support/log_capture.h"

namespace pavilion {
namespace {

// The jaw rests at y 0.25 and the head at 20 and -30 degrees, so results show whether a muscle
// adds to the rest pose or replaces it. The rig must build although lost has a target that names
// no node and odd lists two frame muscles with one coordinate.
const char* const kRig = R"(
<control_rig>
  <muscle_rig name="muscle_rig">
    <muscle_array name="muscles" contraction_duration="300" arc_degree="2" group="face">
      <muscle name="jaw"><translation target="/base_rig/scene/jaw/position/y" translation="1"/></muscle>
      <muscle name="smile" contraction_duration="500" group="mouth">
        <translation target="/base_rig/scene/jaw/position/y" translation="2"/>
      </muscle>
      <muscle name="brow" bidirectional="true">
        <translation target="/base_rig/scene/jaw/position/x" translation="2" sign="false"/>
        <translation target="/base_rig/scene/jaw/position/x" translation="5"/>
      </muscle>
      <muscle name="tilt" bidirectional="true"><translation target="/base_rig/scene/jaw/position/z" translation="1"/></muscle>
      <muscle name="pout"><translation target="/base_rig/scene/jaw/position/z" translation="1" sign="false"/></muscle>
      <muscle name="turn"><rotation target="/base_rig/scene/head" z="90"/></muscle>
      <muscle name="lost"><translation target="/base_rig/nothing" translation="1"/></muscle>
      <muscle name="follower" source="/muscle_rig/muscles/jaw" frame_muscles="jaw" frame_coordinates="0.7"/>
      <muscle name="odd" frame_muscles="a,b" frame_coordinates="1" init_muscles="jaw, smile" init_coordinates="0.5,0.25"/>
      <muscle_array name="inner" stiffness="0.5"><muscle name="deep"/></muscle_array>
    </muscle_array>
  </muscle_rig>
  <base_rig name="base_rig">
    <object name="scene">
      <object name="jaw" joint="true">
        <vector name="position">
          <scalar name="x" free="true"/><scalar name="y" value="0.25" free="true"/><scalar name="z" free="true"/>
        </vector>
      </object>
      <object name="head" joint="true" rotation_order="ZXY">
        <vector name="orientation">
          <scalar name="x" value="20" free="true"/><scalar name="y" value="-30" free="true"/><scalar name="z" free="true"/>
        </vector>
      </object>
    </object>
  </base_rig>
</control_rig>)";

class MuscleTest : public ::testing::Test {
 protected:
  void SetUp() override { rig_ = test::buildLinkedRig(kRig); }

  // Throws instead of asserting, because googletest's fatal macros return without a value and
  // cannot be used in a function that returns a reference. The reference points into rig_ and
  // lasts as long as that rig.
  rig::Muscle& muscle(const char* name) {
    rig::Muscle* found = rig_->findMuscle(name);
    if (found == nullptr) throw std::runtime_error(std::string("no muscle ") + name);
    return *found;
  }
  // Sets the muscles, evaluates the rig and reads the jaw position.
  Eigen::Vector3d jawAfter(std::initializer_list<std::pair<const char*, double>> activations) {
    // The helper runs many times on one rig. Without the reset, a muscle set by the previous case
    // and not named in this one would still act.
    rig_->reset();
    for (const auto& [name, value] : activations) muscle(name).set(value);
    rig_->update();
    return test::vectorAt(*rig_, "/base_rig/scene/jaw/position").value().matrix();
  }

  std::unique_ptr<rig::ControlRigRoot> rig_;
};

// A one-way muscle holds values in [0, 1], a bidirectional one in [-1, 1]: -0.5 on jaw becomes 0,
// while brow keeps it and cuts -3 to -1. Exact comparison works since clamping gives back either
// the input or a bound.
TEST_F(MuscleTest, ActivationsAreClampedToTheMuscleRange) {
  struct Case {
    const char* muscle;
    double set, expected;
  } cases[] = {{"jaw", -0.5, 0.0}, {"jaw", 2.0, 1.0}, {"brow", -0.5, -0.5}, {"brow", -3.0, -1.0}, {"brow", 0.3, 0.3}};
  for (const Case& c : cases) {
    muscle(c.muscle).set(c.set);
    EXPECT_EQ(muscle(c.muscle).value(), c.expected) << c.muscle << " " << c.set;
  }
  EXPECT_EQ(muscle("jaw").mode(), rig::ScalarMode::Free);
  EXPECT_TRUE(muscle("jaw").unique());
  EXPECT_EQ(muscle("jaw").rest(), 0.0);
}

// Contributions add up on the target's rest value: with jaw and smile at 0.5, y is 0.25 + 0.5 * 1
// + 0.5 * 2 = 1.75. At -0.5 brow applies its negative component with the size of the activation,
// 0.5 * 2 = 1, whereas tilt has no such component and its positive one gives -0.5 * 1 = -0.5.
TEST_F(MuscleTest, ComponentsActOnTheBaseRigFromRestEachFrame) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char*, double>> activations;
    Eigen::Vector3d expected;
  } cases[] = {
      {"nothing set", {}, {0, 0.25, 0}},
      {"two muscles on one target", {{"jaw", 0.5}, {"smile", 0.5}}, {0, 0.25 + 1.5, 0}},
      {"negative half of a bidirectional muscle", {{"brow", -0.5}}, {1.0, 0.25, 0}},
      {"positive half of a bidirectional muscle", {{"brow", 0.5}}, {2.5, 0.25, 0}},
      {"no negative components: the positive ones take the negative value", {{"tilt", -0.5}}, {0, 0.25, -0.5}},
      {"negative components of a one-way muscle are dropped", {{"pout", 1.0}}, {0, 0.25, 0}},
      {"a driven muscle without components", {{"jaw", 0.2}}, {0, 0.45, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(jawAfter(c.activations).isApprox(c.expected, 1e-12)) << c.what << ": " << jawAfter(c.activations).transpose();
    // The same activations give the same pose again: contributions do not pile up.
    EXPECT_TRUE(jawAfter(c.activations).isApprox(c.expected, 1e-12)) << c.what;
  }
  // The component with sign false is dropped from both lists, not moved to the positive one.
  EXPECT_EQ(muscle("pout").positiveComponents().size(), 0u);
  EXPECT_EQ(muscle("pout").negativeComponents().size(), 0u);
  EXPECT_EQ(muscle("brow").negativeComponents().size(), 1u);
}

// Half activation of the 90 degree turn gives 45 degrees. The turn stands to the right of the rest
// rotation, so it goes about the head's own z axis. Matrices are compared because different Euler
// triples can describe one rotation.
TEST_F(MuscleTest, RotationTurnsTheOrientationAboutItsAxis) {
  muscle("turn").set(0.5);
  rig_->update();
  const Eigen::Vector3d orientation = test::vectorAt(*rig_, "/base_rig/scene/head/orientation").value().matrix();
  const Eigen::Matrix3d expected = test::referenceRotation({20, -30, 0}, "ZXY") * test::referenceRotation({0, 0, 45}, "XYZ");
  EXPECT_TRUE(test::referenceRotation(orientation, "ZXY").isApprox(expected, 1e-9)) << orientation.transpose();
  const auto* rotation = dynamic_cast<const rig::Rotation*>(muscle("turn").positiveComponents().front());
  ASSERT_NE(rotation, nullptr);
  EXPECT_TRUE(rotation->axis().isApprox(Eigen::Vector3d::UnitZ()));
  EXPECT_DOUBLE_EQ(rotation->angle(), 3.141592653589793 / 2);
}

// A rig whose one muscle turns object "o" by the given Euler degrees (XYZ).
std::unique_ptr<rig::ControlRigRoot> turningRig(const Eigen::Vector3d& degrees) {
  char rotation[160];
  std::snprintf(rotation, sizeof rotation, R"(<rotation target="/base_rig/scene/o" x="%.1f" y="%.1f" z="%.1f"/>)",
                degrees.x(), degrees.y(), degrees.z());
  return test::buildLinkedRig(std::string(R"(<control_rig><muscle_rig name="muscle_rig"><muscle_array name="muscles">
      <muscle name="m">)") + rotation + R"(</muscle></muscle_array></muscle_rig>
      <base_rig name="base_rig"><object name="scene"><object name="o" joint="true"><vector name="orientation">
        <scalar name="x" free="true"/><scalar name="y" free="true"/><scalar name="z" free="true"/>
      </vector></object></object></base_rig></control_rig>)");
}

// Does not reset the rig, so a caller can step it through several activations; the results hold
// because an update starts from rest and does not add to the last turn.
Eigen::Matrix3d orientationAfter(rig::ControlRigRoot& rig, double activation) {
  rig.findMuscle("m")->set(activation);
  rig.update();
  return test::referenceRotation(test::vectorAt(rig, "/base_rig/scene/o/orientation").value().matrix(), "XYZ");
}

// A rotation matrix cannot tell 270 from -90 degrees. Taken from one, half of 270 would end at -45
// instead of 135, and a turn of 360 would vanish although a quarter of it must reach 90. The
// values 179 and 181 lie on either side of the half turn, where the shorter way round changes
// direction.
TEST(MuscleRotation, TurnsThroughTheWholeAngleGiven) {
  for (int axis = 0; axis < 3; ++axis) {
    for (double angle : {90.0, -45.0, 179.0, 181.0, 270.0, -270.0, 360.0, 540.0, -720.0}) {
      auto rig = turningRig(angle * Eigen::Vector3d::Unit(axis));
      for (double activation : {0.25, 0.5, 0.75, 1.0}) {
        const Eigen::Matrix3d expected = test::elementaryTurn(axis, activation * angle);
        EXPECT_TRUE(orientationAfter(*rig, activation).isApprox(expected, 1e-9))
            << "axis " << axis << ", " << angle << " degrees at " << activation;
      }
    }
  }
}

// At full activation a compound turn must equal the rotation its Euler angles spell out, even with
// angles beyond a half turn such as 200 and -300. Partial activation is checked for the small
// turn.
TEST(MuscleRotation, ATurnAboutSeveralAxesEndsOnTheFileRotation) {
  for (const Eigen::Vector3d& degrees : {Eigen::Vector3d(200, 30, -100), Eigen::Vector3d(10, 20, 30),
                                        Eigen::Vector3d(-300, 0, 45)}) {
    auto rig = turningRig(degrees);
    EXPECT_TRUE(orientationAfter(*rig, 1.0).isApprox(test::referenceRotation(degrees, "XYZ"), 1e-9))
        << degrees.transpose();
  }
  // Small turns about several axes take the direct way.
  auto rig = turningRig({10, 20, 30});
  // The reference folds the three angles into one axis and one angle, so half activation means
  // half that angle about the same axis, not half of each Euler angle.
  const Eigen::AngleAxisd whole(test::referenceRotation({10, 20, 30}, "XYZ"));
  const Eigen::Matrix3d half = Eigen::AngleAxisd(whole.angle() / 2, whole.axis()).toRotationMatrix();
  EXPECT_TRUE(orientationAfter(*rig, 0.5).isApprox(half, 1e-9));
}

// The angles have to be stored as loaded, since a matrix would give back -90 for 270 and 0 for
// 360. They are written with six decimals, so 270 appears as 270.000000.
TEST(MuscleRotation, SavingKeepsTheAnglesAsGiven) {
  for (const Eigen::Vector3d& degrees : {Eigen::Vector3d(270, 0, 0), Eigen::Vector3d(0, -270, 0),
                                        Eigen::Vector3d(0, 0, 540), Eigen::Vector3d(360, 0, 0),
                                        Eigen::Vector3d(200, 30, -100)}) {
    const std::string saved = test::toText(*turningRig(degrees));
    char expected[160];
    std::snprintf(expected, sizeof expected, R"(x="%f" y="%f" z="%f")", degrees.x(), degrees.y(), degrees.z());
    EXPECT_NE(saved.find(expected), std::string::npos) << expected << " in " << saved;
    EXPECT_EQ(test::toText(*test::buildLinkedRig(saved)), saved);
  }
}

// An array's value fills in what a muscle leaves out, and the muscle's own value wins: jaw takes
// 300 and face, smile keeps 500 and mouth.
TEST_F(MuscleTest, ArraysHandTheirModelDownOneLevel) {
  EXPECT_EQ(muscle("jaw").contractionDuration, 300.0);
  EXPECT_EQ(muscle("smile").contractionDuration, 500.0);
  EXPECT_EQ(muscle("jaw").arcDegree, 1.0);  // inherited arc degrees are clamped to [0, 1]
  EXPECT_EQ(muscle("jaw").group, "face");
  EXPECT_EQ(muscle("smile").group, "mouth");
  auto* inner = rig_->resolveAs<rig::MuscleArray>("/muscle_rig/muscles/inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->contractionDuration, 300.0);
  // One level only: the muscle inside the inner array keeps the defaults the
  // inner array did not give, and takes what it gave.
  EXPECT_EQ(muscle("deep").contractionDuration, 400.0);
  EXPECT_EQ(muscle("deep").stiffness, 0.5);
  // 400 * 0.5^0.5 is about 282.8; if the outer array's 300 reached this muscle, the result would
  // be about 212.1.
  EXPECT_DOUBLE_EQ(muscle("deep").duration(0.5, false, 1.0, 0.0), 400.0 * std::pow(0.5, 0.5));
}

// Some limits are themselves excluded, such as stiffness 1 and skew -2. A refused value is logged
// and leaves the default in place, and loading goes on.
TEST(MuscleLoading, ValuesOutOfRangeAreRefused) {
  struct Case {
    const char* attribute;
    const char* value;
  } cases[] = {
      {"stiffness", "1"},  {"stiffness", "1.5"},         {"stiffness", "inf"},       {"stiffness", "nan"},
      {"skew", "-2"},      {"skew", "inf"},              {"contraction_duration", "-1"},
      {"contraction_duration", "inf"},                   {"contraction_duration", "nan"},
      {"arc_degree", "nan"},                             {"arc_degree", "-inf"},
      {"plateau_duration", "-5"},                        {"plateau_duration", "inf"},
      {"plateau_duration", "1e12"},
  };
  for (const Case& c : cases) {
    // The capture has to exist before the rig is built, because the refusals are logged during
    // loading.
    test::CapturedLog log;
    // The array's value is refused too, so the muscle keeps the defaults.
    auto rig = test::buildRig(std::string(R"(<control_rig><muscle_rig><muscle_array name="muscles" )") + c.attribute +
                              "=\"" + c.value + "\"><muscle name=\"m\" " + c.attribute + "=\"" + c.value +
                              "\"/></muscle_array></muscle_rig></control_rig>");
    const std::string& text = log.finish();
    const rig::Muscle* m = rig->findMuscle("m");
    ASSERT_NE(m, nullptr) << c.attribute << " " << c.value;
    // Comparing with a default-constructed model keeps the default numbers out of this test, so
    // changing one does not break it.
    const rig::MuscleModel defaults;
    EXPECT_EQ(m->stiffness, defaults.stiffness);
    EXPECT_EQ(m->skew, defaults.skew);
    EXPECT_EQ(m->contractionDuration, defaults.contractionDuration);
    EXPECT_EQ(m->arcDegree, defaults.arcDegree);
    EXPECT_EQ(m->plateauDuration(), 0.0);
    EXPECT_NE(text.find(std::string("m: ") + c.attribute), std::string::npos) << text;
    if (std::string_view(c.attribute) != "plateau_duration") {  // a muscle's own attribute, not the model's
      EXPECT_NE(text.find(std::string("muscles: ") + c.attribute), std::string::npos) << text;
    }
    // Saving treats a refused attribute as one that was not given.
    EXPECT_EQ(test::toText(*m).find(c.attribute), std::string::npos) << test::toText(*m);
  }
}

// A NaN let into the turn would spread through the rotation into the resulting orientation, which
// is why it has to be stopped at loading.
TEST(MuscleLoading, NonFiniteRotationDegreesAreRefused) {
  test::CapturedLog log;
  auto bad = test::buildLinkedRig(R"(<control_rig><muscle_rig name="muscle_rig"><muscle_array name="muscles">
      <muscle name="m"><rotation target="/base_rig/scene/o" x="nan" z="30"/></muscle></muscle_array></muscle_rig>
      <base_rig name="base_rig"><object name="scene"><object name="o"><vector name="orientation">
        <scalar name="x" free="true"/><scalar name="y" free="true"/><scalar name="z" free="true"/>
      </vector></object></object></base_rig></control_rig>)");
  EXPECT_NE(log.finish().find("rotation /base_rig/scene/o: x nan refused"), std::string::npos) << log.finish();
  // The refused angle counts as 0; the others stay.
  bad->findMuscle("m")->set(1.0);
  bad->update();
  EXPECT_TRUE(test::vectorAt(*bad, "/base_rig/scene/o/orientation").value().isApprox(Eigen::Array3d(0, 0, 30)));
}

// Names and coordinates pair up by position, so lists of unequal length give an empty pose. The
// blank after the comma in "jaw, smile" is not part of the name.
TEST_F(MuscleTest, PosesAndCouplings) {
  EXPECT_TRUE(muscle("odd").framePose().empty());  // two names, one coordinate
  EXPECT_EQ(muscle("odd").initPose(), (rig::Muscle::Pose{{"jaw", 0.5}, {"smile", 0.25}}));
  EXPECT_EQ(muscle("follower").mode(), rig::ScalarMode::Driven);
  // The follower has jaw as its source, so with jaw at 0.7 in its frame pose it reads 0.7 too. The
  // coupling lists the follower but leaves out jaw itself.
  EXPECT_EQ(muscle("follower").frameCoupling(), (rig::Muscle::Pose{{"follower", 0.7}}));
  // Computing the couplings leaves the muscles at rest.
  EXPECT_EQ(muscle("jaw").value(), 0.0);
}

// Equal text alone would miss a value that both saves drop, so the reloaded muscles are also
// checked directly.
TEST_F(MuscleTest, SavingAndLoadingKeepsTheMuscles) {
  const std::string saved = test::toText(*rig_);
  auto reloaded = test::buildLinkedRig(saved);
  EXPECT_EQ(test::toText(*reloaded), saved);
  rig::Muscle* brow = reloaded->findMuscle("brow");
  ASSERT_NE(brow, nullptr);
  EXPECT_TRUE(brow->bidirectional());
  EXPECT_EQ(brow->negativeComponents().size(), 1u);
  EXPECT_EQ(reloaded->findMuscle("smile")->contractionDuration, 500.0);
  EXPECT_EQ(reloaded->findMuscle("odd")->initPose().size(), 2u);
  EXPECT_NE(saved.find("sign=\"false\""), std::string::npos);

  // Some values change on the way through: a plateau of 120.7 is written as 120, skew gets six
  // decimals, and free is written although the input does not give it.
  auto one = test::buildRig(
      R"(<control_rig><muscle_rig><muscle_array name="muscles"><muscle name="m" speech="true" plateau_duration="120.7"
         description="lip corner" skew="0.25"/></muscle_array></muscle_rig></control_rig>)");
  const std::string text = test::toText(*one->findMuscle("m"));
  for (const char* part : {"speech=\"true\"", "plateau_duration=\"120\"", "description=\"lip corner\"", "skew=\"0.250000\"",
                           "free=\"true\""}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  EXPECT_EQ(text.find("stiffness"), std::string::npos) << text;  // only the model numbers given are written
}

}  // namespace
}  // namespace pavilion
