// Loading rig documents into trees and saving them back.

#include <string>

#include <gtest/gtest.h>

#include "rig/base_rig.h"
#include "rig/functions/function_group.h"
#include "rig/muscles/muscle_array.h"
#include "rig/muscle_rig.h"
#include "rig/objects/object.h"
#include "rig/nodes/scalar_array.h"
#include "rig/functions/scalar_functions.h"
#include "support/rig_test_support.h"

namespace pavilion {
namespace {

using test::buildRig;
using test::scalarAt;
using test::toText;

std::string roundTrip(const std::string& text) { return toText(*buildRig(text)); }

TEST(RigFile, EmptyRoot) {
  auto rig = buildRig("<control_rig/>");
  rig::MuscleRig* muscles = rig->muscleRig();
  rig::BaseRig* base = rig->baseRig();
  ASSERT_NE(muscles, nullptr);
  ASSERT_NE(base, nullptr);
  // The muscle rig takes position 0 and the base rig position 1, even when the document names
  // neither. Paths such as /0/functions and /1/functions in the tests below depend on these
  // places.
  EXPECT_EQ(rig->childCount(), 2u);
  EXPECT_EQ(rig->childNode(0), muscles);
  EXPECT_TRUE(muscles->required());
  ASSERT_NE(muscles->muscles(), nullptr);
  EXPECT_EQ(muscles->muscles()->name(), "muscles");
  EXPECT_EQ(muscles->functions()->name(), "functions");
  ASSERT_NE(base->scene(), nullptr);
  EXPECT_EQ(base->scene()->name(), "scene");
  EXPECT_EQ(base->functions()->name(), "functions");
  EXPECT_TRUE(base->functions()->required());
  EXPECT_TRUE(rig->muscles().empty());
  EXPECT_EQ(rig->findMuscle("anything"), nullptr);
  rig->update();  // nothing to do, nothing breaks
  // Everything was recreated, so nothing needs writing.
  EXPECT_EQ(toText(*rig), "<control_rig/>\n");
}

// Of two base_rig elements the first is kept and the second dropped, and the unknown bogus element
// leaves no child, so four elements become two children. The muscle_rig is found by its tag
// although it comes after both base rigs.
TEST(RigFile, FirstRigsOfEachKindAreTaken) {
  auto rig = buildRig(R"(<control_rig>
      <base_rig name="first" base_pose_set="true"/><base_rig name="second"/>
      <muscle_rig name="m" speech_speed_factor="2"/><bogus/></control_rig>)");
  EXPECT_EQ(rig->baseRig()->name(), "first");
  EXPECT_TRUE(rig->baseRig()->basePoseSet());
  EXPECT_EQ(rig->muscleRig()->name(), "m");
  EXPECT_DOUBLE_EQ(rig->muscleRig()->speechSpeedFactor(), 2.0);
  EXPECT_TRUE(rig->muscleRig()->enabled());
  EXPECT_EQ(rig->childCount(), 2u);
}

// A child with the right name but the wrong type gives way to a node of the right type: the scalar
// called scene becomes the scene object. Inside functions, elements that are neither functions nor
// function groups are dropped, so four elements leave two.
TEST(RigFile, MistypedNamedChildrenAreReplaced) {
  auto rig = buildRig(R"(<control_rig><base_rig>
      <scalar name="scene" value="3"/>
      <function_group name="functions"><scalar_sum name="keep"/><scalar name="drop"/><nonsense/>
        <function_group name="inner"><scalar_divide/></function_group></function_group>
    </base_rig></control_rig>)");
  rig::BaseRig* base = rig->baseRig();
  ASSERT_NE(base->scene(), nullptr);
  EXPECT_EQ(base->scene()->name(), "scene");
  EXPECT_EQ(base->childCount(), 2u);
  rig::FunctionGroup* functions = base->functions();
  ASSERT_EQ(functions->childCount(), 2u);
  EXPECT_NE(dynamic_cast<rig::ScalarSum*>(functions->childNode(0)), nullptr);
  EXPECT_EQ(functions->childNode(1)->name(), "inner");
  EXPECT_EQ(functions->childNode(1)->childCount(), 1u);
}

// A scalar array keeps scalars and scalar arrays and skips the vector and the muscle, so five
// elements leave three children. The nested array comes first in the text but last in the tree.
TEST(RigFile, ListsTakeChildrenByTag) {
  auto rig = buildRig(R"(<control_rig><base_rig><function_group name="functions"><scalar_sum name="s">
      <scalar_array name="addends">
        <scalar_array name="nested"/><scalar value="1"/><vector/><scalar value="2"/><muscle/>
      </scalar_array></scalar_sum></function_group></base_rig></control_rig>)");
  auto* addends = rig->resolveAs<rig::ScalarArray>("/1/functions/s/addends");
  ASSERT_NE(addends, nullptr);
  ASSERT_EQ(addends->scalars().size(), 2u);
  EXPECT_EQ(addends->arrays().size(), 1u);
  // Scalars first, then arrays; the unnamed scalars are named by position.
  EXPECT_EQ(addends->childNode(1)->path(), "/1/functions/s/addends/1");
  EXPECT_EQ(addends->childNode(2)->name(), "nested");
  // Elements of a list are optional, unlike the fixed ports of a function, which are marked
  // required.
  EXPECT_FALSE(addends->childNode(0)->required());
}

// Text without a leading number reads as 0, trailing text is ignored (2.5kg gives 2.5), and a
// number too large for a double becomes infinity (1e400). None of these stops the load.
TEST(RigFile, NonNumericAttributesReadTheirLeadingNumber) {
  auto rig = buildRig(R"(<control_rig><base_rig><function_group name="functions"><scalar_sum name="s">
      <scalar_array name="addends">
        <scalar name="a" value="abc"/><scalar name="b" value="2.5kg" min="x" max=""/><scalar name="c" free="yes"/>
        <scalar name="d" value="1e400"/>
      </scalar_array></scalar_sum></function_group></base_rig></control_rig>)");
  EXPECT_DOUBLE_EQ(scalarAt(*rig, "/1/functions/s/addends/a").value(), 0.0);
  const rig::Scalar& b = scalarAt(*rig, "/1/functions/s/addends/b");
  EXPECT_DOUBLE_EQ(b.value(), 2.5);
  // The presence of the attribute makes the limit, not its content: min="x" still sets a minimum,
  // and it is 0.
  EXPECT_TRUE(b.hasMin());
  EXPECT_DOUBLE_EQ(b.min(), 0.0);
  EXPECT_DOUBLE_EQ(b.max(), 0.0);
  EXPECT_EQ(scalarAt(*rig, "/1/functions/s/addends/c").mode(), rig::ScalarMode::Set);
  EXPECT_TRUE(std::isinf(scalarAt(*rig, "/1/functions/s/addends/d").value()));
}

TEST(RigFile, DeepNestingLoads) {
  // Function groups nested close to the XML parser's depth limit.
  std::string text = "<control_rig><base_rig><function_group name=\"functions\">";
  // With control_rig, base_rig and functions outside and the function and its scalar inside, 90
  // groups make 95 nested elements. Count these five extra levels when changing the depth.
  const int depth = 90;
  for (int i = 0; i < depth; ++i) text += "<function_group>";
  text += "<scalar_linear_function name=\"f\"><scalar name=\"x\" value=\"4\"/></scalar_linear_function>";
  for (int i = 0; i < depth; ++i) text += "</function_group>";
  text += "</function_group></base_rig></control_rig>";
  auto rig = buildRig(text);
  rig::ControlNode* node = rig->baseRig()->functions();
  // Takes 91 steps: 90 down through the groups and one more to the function f. The count is
  // asserted before each step, so childNode(0) is not asked of a node without children.
  for (int i = 0; i <= depth; ++i) {
    ASSERT_EQ(node->childCount(), 1u);
    node = node->childNode(0);
  }
  rig->baseRig()->link();
  test::evaluate(*node);
  EXPECT_DOUBLE_EQ(scalarAt(*node, "y").value(), 4.0);
  EXPECT_EQ(roundTrip(toText(*rig)), toText(*rig));
}

TEST(RigFile, SavingLeavesOutWhatLoadingRecreates) {
  auto rig = buildRig(R"(<control_rig><base_rig><function_group name="functions">
      <scalar_sum name="s"><scalar_array name="addends">
        <scalar name="tiny" value="0.000001"/>
        <scalar name="small" value="0.00002"/>
        <scalar name="neutral" value="1" nvalue="0.5"/>
        <scalar name="same" value="1" nvalue="1.0000001"/>
        <scalar name="limited" min="-1" max="2"/>
        <scalar name="free" free="true" source="/somewhere"/>
        <scalar name="unresolved" source="/nowhere"/>
        <scalar name="unique" unique="true"/>
      </scalar_array></scalar_sum>
      <scalar_blend name="b"><scalar name="weight" value="1"/></scalar_blend>
      <scalar_condition name="c"/>
    </function_group></base_rig></control_rig>)");
  const std::string text = toText(*rig);
  // The muscle rig and the scene are absent since nothing in them differs from new ones. A free
  // scalar loses its source, while a path that resolves to nothing is kept as text. The condition
  // writes its operation even when it is the default, equal.
  const std::string expected =
      "<control_rig>\n"
      "    <base_rig required=\"true\">\n"
      "        <function_group name=\"functions\" required=\"true\">\n"
      "            <scalar_sum name=\"s\">\n"
      "                <scalar_array name=\"addends\" required=\"true\">\n"
      "                    <scalar name=\"tiny\"/>\n"
      "                    <scalar name=\"small\" value=\"0.000020\"/>\n"
      "                    <scalar name=\"neutral\" value=\"1.000000\" nvalue=\"0.500000\"/>\n"
      "                    <scalar name=\"same\" value=\"1.000000\"/>\n"
      "                    <scalar name=\"limited\" min=\"-1.000000\" max=\"2.000000\"/>\n"
      "                    <scalar name=\"free\" free=\"true\"/>\n"
      "                    <scalar name=\"unresolved\" source=\"/nowhere\"/>\n"
      "                    <scalar name=\"unique\" unique=\"true\"/>\n"
      "                </scalar_array>\n"
      "            </scalar_sum>\n"
      "            <scalar_blend name=\"b\"/>\n"
      "            <scalar_condition name=\"c\" operation=\"equal\"/>\n"
      "        </function_group>\n"
      "    </base_rig>\n"
      "</control_rig>\n";
  EXPECT_EQ(text, expected);
}

// Shared by the next two tests. Children stand out of alphabetical order on several levels
// (muscles before functions, zmean before cond, b before a), and the map's source names a node
// that follows it. The twelve inputs reach two-digit positions, where comparing names as text
// would put 10 before 2.
constexpr const char* kRichRig = R"(<control_rig pavilion_version="51">
  <muscle_rig speech_speed_factor="1.2">
    <muscle_array name="muscles"/>
    <function_group name="functions">
      <scalar_mean name="zmean">
        <scalar_array name="inputs"><scalar name="b" free="true" value="0.3"/><scalar name="a" value="2" min="0" max="3"/>
          <scalar/><scalar/><scalar/><scalar/><scalar/><scalar/><scalar/><scalar/><scalar/><scalar value="7"/></scalar_array>
        <scalar_array name="weights"><scalar value="2"/><scalar/></scalar_array>
      </scalar_mean>
      <scalar_condition name="cond" operation="greater_or_equal">
        <scalar name="term1" source="/0/functions/zmean/mean"/>
      </scalar_condition>
      <vector_ramp name="ramp"><vector name="y"><scalar name="x" max="0.5"/></vector>
        <vector_array name="key_y"><vector><scalar name="z" value="1"/></vector><vector/></vector_array></vector_ramp>
    </function_group>
  </muscle_rig>
  <base_rig base_pose_set="true" unique="true">
    <object name="scene"/>
    <function_group name="functions">
      <vector_map name="map"><vector name="x" source="/1/functions/clamp/output"/></vector_map>
      <vector_clamp name="clamp"/>
    </function_group>
  </base_rig>
</control_rig>)";

// The comparison starts from the first saved text, not from kRichRig, because loading and saving
// reorder children and drop defaults. From there on another trip must change nothing.
TEST(RigFile, SaveLoadSaveGivesTheSameText) {
  auto rig = buildRig(kRichRig);
  const std::string first = toText(*rig);
  const std::string second = roundTrip(first);
  EXPECT_EQ(second, first);
  EXPECT_EQ(roundTrip(second), second);
  // The loaded values survive the trip.
  auto reloaded = buildRig(first);
  EXPECT_EQ(scalarAt(*reloaded, "/0/functions/zmean/inputs/a").max(), 3.0);
  EXPECT_EQ(scalarAt(*reloaded, "/0/functions/zmean/inputs/b").mode(), rig::ScalarMode::Free);
  EXPECT_NE(scalarAt(*reloaded, "/0/functions/cond/term1").source(), nullptr);
  EXPECT_TRUE(reloaded->baseRig()->unique());
}

TEST(RigFile, MuscleRigIsSortedAndKeepsListOrder) {
  auto rig = buildRig(kRichRig);
  rig::FunctionGroup* functions = rig->muscleRig()->functions();
  EXPECT_EQ(rig->muscleRig()->childNode(0), functions);  // "functions" before "muscles"
  EXPECT_EQ(functions->childNode(0)->name(), "cond");
  EXPECT_EQ(functions->childNode(2)->name(), "zmean");
  // The unnamed inputs keep their order (ahead of the named ones), and the
  // mean follows the order the tree now has, so saving and reloading
  // evaluate the same.
  auto* inputs = rig->resolveAs<rig::ScalarArray>("/0/functions/zmean/inputs");
  ASSERT_EQ(inputs->scalars().size(), 12u);
  EXPECT_DOUBLE_EQ(inputs->scalars()[9]->value(), 7.0);
  EXPECT_EQ(inputs->scalars()[10]->name(), "a");
  EXPECT_EQ(inputs->scalars()[11]->name(), "b");
  test::evaluate(*rig->resolveNode("/0/functions/zmean"));
  // The weights add up to 2 + 1 + 10 = 13 and the weighted inputs to 9.3, giving about 0.715. In
  // the order of the text the weight 2 would fall on b and the result would be 9.6 / 13, about
  // 0.738, so this number shows which order is used.
  const double mean = scalarAt(*rig, "/0/functions/zmean/mean").value();
  // Weights 2 and 1 for the first two unnamed inputs (0 each), 1 for the rest.
  EXPECT_NEAR(mean, (7 + 2 + 0.3) / 13.0, 1e-12);
  auto reloaded = buildRig(toText(*rig));
  test::evaluate(*reloaded->resolveNode("/0/functions/zmean"));
  EXPECT_DOUBLE_EQ(scalarAt(*reloaded, "/0/functions/zmean/mean").value(), mean);
}

// buildNode answers an unknown tag with null, whereas buildRig throws for a known tag such as
// scalar that is not a control rig.
TEST(RigFile, UnknownRootIsNotARig) {
  EXPECT_EQ(test::buildNode("<not_a_rig/>"), nullptr);
  EXPECT_THROW(buildRig("<scalar/>"), std::runtime_error);
}

}  // namespace
}  // namespace pavilion
