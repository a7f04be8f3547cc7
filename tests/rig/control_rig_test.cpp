// The control rig component: loading through the resource manager, saving,
// evaluation passes, muscles and destruction.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "resources/resource_manager.h"
#include "rig/base_rig.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"
#include "rig/muscle_rig.h"
#include "support/rig_test_support.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

// Each test gets its own temporary folder, and loadText() sends the text through a real file
// there, so the resource manager and the parser both take part. Every call writes the same
// face.ctr, so a second call in one test replaces the first file.
class ControlRigTest : public testing::Test {
 protected:
  // Loading by type needs the control rig type registered first. SetUp runs before each test, so
  // registering must bear repetition within one process.
  void SetUp() override { rig::registerControlRigType(); }

  std::unique_ptr<rig::ControlRig> loadText(const std::string& text) {
    const auto file = folder_.path() / "face.ctr";
    test::writeFile(file, text);
    return resources::ResourceManager::instance()->load<rig::ControlRig>(file.string());
  }

  test::TempFolder folder_;
};

// smile is driven by f's y, which is 2 × 0.2 = 0.4 at rest. pucker sits one array deeper than jaw,
// so both direct and nested muscles occur.
constexpr const char* kRig = R"(<control_rig pavilion_version="51">
  <muscle_rig>
    <muscle_array name="muscles"><muscle name="jaw"/><muscle_array name="lips"><muscle name="pucker"/></muscle_array></muscle_array>
  </muscle_rig>
  <base_rig>
    <object name="scene">
      <scalar_array name="blend"><scalar_array name="weight">
        <scalar name="smile" source="/1/functions/f/y"/>
      </scalar_array></scalar_array>
    </object>
    <function_group name="functions">
      <scalar_linear_function name="f"><scalar name="slope" value="2"/><scalar name="x" free="true" value="0.2"/></scalar_linear_function>
    </function_group>
  </base_rig>
</control_rig>)";

TEST_F(ControlRigTest, LoadsFromDisk) {
  auto rig = loadText(kRig);
  ASSERT_NE(rig, nullptr);
  EXPECT_TRUE(rig->valid());
  EXPECT_GE(rig->id(), 0);
  EXPECT_EQ(rig->path().extension(), "ctr");
  EXPECT_EQ(rig->minimumVersion(), 33);
  EXPECT_EQ(rig->classCode(), 25);
  ASSERT_NE(rig->root(), nullptr);
  EXPECT_EQ(rig->muscles().size(), 2u);
  EXPECT_EQ(rig->typeName(), "ControlRig");
}

TEST_F(ControlRigTest, RefusesBadFiles) {
  // No version: version 0 is below 33.
  EXPECT_EQ(loadText("<control_rig/>"), nullptr);
  EXPECT_EQ(loadText(R"(<control_rig pavilion_version="32"/>)"), nullptr);
  EXPECT_EQ(loadText(R"(<base_rig pavilion_version="51"/>)"), nullptr);
  EXPECT_EQ(loadText(R"(<control_rig pavilion_version="51">)"), nullptr);
  EXPECT_EQ(loadText(""), nullptr);
  // 33 itself passes, so the limit is inclusive; a rig with neither a muscle rig nor a base rig
  // still loads.
  EXPECT_NE(loadText(R"(<control_rig pavilion_version="33"/>)"), nullptr);
}

TEST_F(ControlRigTest, RefusesDocumentsNestedBeyondTheParser) {
  std::string text = R"(<control_rig pavilion_version="51"><base_rig><function_group name="functions">)";
  for (int i = 0; i < 5000; ++i) text += "<function_group>";
  for (int i = 0; i < 5000; ++i) text += "</function_group>";
  text += "</function_group></base_rig></control_rig>";
  // The text is well formed and its version is accepted, so the refusal comes from the 5000 nested
  // groups. It must arrive as a null result, not as a crash from deep recursion.
  EXPECT_EQ(loadText(text), nullptr);
}

TEST_F(ControlRigTest, SavesWithVersionAndReloadsTheSame) {
  auto rig = loadText(kRig);
  ASSERT_NE(rig, nullptr);
  const auto saved = folder_.path() / "saved";
  // Changing the path's directory redirects the save and leaves the loaded file alone; the new
  // folder is created before anything is written to it.
  rig->path().setDirectory(saved.string());
  std::filesystem::create_directories(saved);
  ASSERT_EQ(rig->saveAndMarkClean(), resources::StatusOk);
  const std::string text = test::readFile(saved / "face.ctr");
  EXPECT_NE(text.find("pavilion_version=\"51\""), std::string::npos);

  auto reloaded = resources::ResourceManager::instance()->load<rig::ControlRig>((saved / "face.ctr").string());
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(test::toText(*reloaded->root()), test::toText(*rig->root()));
}

TEST_F(ControlRigTest, DefaultRigIsEmptyAndHarmless) {
  // Loading *.ctr yields a default rig: the rig is valid and not null, but its root is null.
  // update(), resetMuscles() and the lookups must therefore work without a tree.
  auto rig = resources::ResourceManager::instance()->load<rig::ControlRig>("*.ctr");
  ASSERT_NE(rig, nullptr);
  EXPECT_TRUE(rig->valid());
  EXPECT_EQ(rig->root(), nullptr);
  EXPECT_EQ(rig->path().name(), "");
  rig->update();
  rig->resetMuscles();
  EXPECT_TRUE(rig->muscles().empty());
  EXPECT_EQ(rig->findMuscle("jaw"), nullptr);
  EXPECT_EQ(rig->baseRig(), nullptr);
}

TEST_F(ControlRigTest, FindsMusclesByNameAndPath) {
  auto rig = loadText(kRig);
  ASSERT_NE(rig, nullptr);
  rig::Muscle* jaw = rig->findMuscle("jaw");
  ASSERT_NE(jaw, nullptr);
  rig::Muscle* pucker = rig->findMuscle("pucker");
  ASSERT_NE(pucker, nullptr);
  // Three forms of name lead to the same muscle: a bare name at any depth, a full path from the
  // root, and a trailing part of a path such as lips/pucker.
  EXPECT_EQ(rig->findMuscle("/0/muscles/lips/pucker"), pucker);
  EXPECT_EQ(rig->findMuscle("lips/pucker"), pucker);
  EXPECT_EQ(rig->findMuscle("muscles/jaw"), jaw);
  EXPECT_EQ(rig->findMuscle("lips"), nullptr);         // an array, not a muscle
  EXPECT_EQ(rig->findMuscle("/0/muscles/lips"), nullptr);
  EXPECT_EQ(rig->findMuscle("/0/muscles/nobody"), nullptr);
  EXPECT_EQ(rig->findMuscle("smile"), nullptr);        // a scalar
  EXPECT_EQ(rig->findMuscle(""), nullptr);

  jaw->set(0.5);
  pucker->set(0.25);
  rig->resetMuscles();
  EXPECT_DOUBLE_EQ(jaw->value(), 0.0);
  EXPECT_DOUBLE_EQ(pucker->value(), 0.0);
}

TEST_F(ControlRigTest, UpdateResetsTheBaseRigAndEvaluatesItsOutputs) {
  auto rig = loadText(kRig);
  ASSERT_NE(rig, nullptr);
  rig::BaseRig* base = rig->baseRig();
  base->link();
  ASSERT_EQ(base->outputs().size(), 1u);
  rig::ControlNode* blend = base->outputs()[0];

  rig::Scalar& x = test::scalarAt(*rig->root(), "/1/functions/f/x");
  x.set(0.7);  // base-rig free scalars return to rest at every evaluation
  rig->update();
  EXPECT_DOUBLE_EQ(x.value(), 0.2);
  ASSERT_EQ(blend->channelValues().size(), 1u);
  EXPECT_FLOAT_EQ(blend->channelValues()[0], 0.4f);
  EXPECT_EQ(blend->channelNames(), std::vector<std::string>{"smile"});

  // A new rest pose moves the output with it.
  x.set(0.3);
  // setRest(true) stores the current 0.3 as rest. Without it the update would put x back to 0.2
  // and the channel would stay at 0.4; with it y is 2 × 0.3 = 0.6.
  base->setRest(true);
  EXPECT_TRUE(base->basePoseSet());
  rig->update();
  EXPECT_FLOAT_EQ(blend->channelValues()[0], 0.6f);
}

TEST_F(ControlRigTest, WrapsATreeBuiltElsewhere) {
  // The rig takes over a finished tree, so the muscle lookup works without a file or the resource
  // manager.
  rig::ControlRig rig(test::buildRig(kRig));
  EXPECT_NE(rig.findMuscle("jaw"), nullptr);
  EXPECT_EQ(rig.muscleRig(), rig.root()->muscleRig());
}

}  // namespace
}  // namespace pavilion
