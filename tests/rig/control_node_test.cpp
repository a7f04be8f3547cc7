// Linking, evaluation, variability and pruning, channels and copies of
// control nodes inside a rig.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "rig/base_rig.h"
#include "rig/nodes/control_node_factory.h"
#include "rig/functions/function_group.h"
#include "rig/muscle_rig.h"
#include "rig/nodes/scalar_array.h"
#include "support/rig_test_support.h"

namespace pavilion {
namespace {

using test::buildRig;
using test::scalarAt;

// An update runs at most once per generation: the first call after advanceGeneration() evaluates
// and returns true, later ones return false and keep the old result. With only x given, y equals
// x, so y is 2, stays 2 after x.set(5), and becomes 5 only in the next generation.
TEST(Evaluation, GenerationGuard) {
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_linear_function name="f"><scalar name="x" value="2" free="true"/></scalar_linear_function>
    </function_group></muscle_rig></control_rig>)");
  rig::Scalar& x = scalarAt(*rig, "/0/functions/f/x");
  rig::Scalar& y = scalarAt(*rig, "/0/functions/f/y");
  rig->advanceGeneration();
  EXPECT_TRUE(y.update());
  EXPECT_DOUBLE_EQ(y.value(), 2);
  x.set(5);
  EXPECT_FALSE(y.update());
  // Updating y already evaluated its function in this generation, so asking the function directly
  // finds nothing left to do.
  EXPECT_FALSE(rig->resolveNode("/0/functions/f")->update());
  EXPECT_DOUBLE_EQ(y.value(), 2);
  rig->advanceGeneration();
  EXPECT_TRUE(y.update());
  EXPECT_DOUBLE_EQ(y.value(), 5);
}

TEST(Evaluation, EachRigCountsItsOwnGenerations) {
  const char* text = R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_linear_function name="f"><scalar name="x" value="2" free="true"/></scalar_linear_function>
    </function_group></muscle_rig></control_rig>)";
  auto first = buildRig(text);
  auto second = buildRig(text);
  rig::Scalar& y = scalarAt(*second, "/0/functions/f/y");
  second->advanceGeneration();
  EXPECT_TRUE(y.update());
  // Another rig's new generation leaves this one's pass as it was.
  first->advanceGeneration();
  EXPECT_FALSE(y.update());
  EXPECT_EQ(y.generation(), second->generation());

  // A subtree moved into another rig takes that rig's counters and
  // evaluates on its first update there.
  rig::ControlNode* f = second->resolveNode("/0/functions/f");
  std::unique_ptr<rig::TreeNode> moved = f->parentNode()->removeChild(f);
  ASSERT_NE(moved, nullptr);
  auto* group = first->resolveAs<rig::FunctionGroup>("/0/functions");
  // The first rig already has a function at /0/functions/f, so the test keeps the pointer
  // addChild() returns instead of resolving the path again. The static_cast is unchecked and holds
  // because the node came from a ControlNode pointer.
  auto* function = static_cast<rig::ControlNode*>(group->TreeNode::addChild(std::move(moved)));
  first->advanceGeneration();
  // Since they were built, first has been advanced twice and second once, so a function still
  // bound to its old rig would show a different count here.
  EXPECT_EQ(function->generation(), first->generation());
  EXPECT_TRUE(scalarAt(*function, "y").update());
  EXPECT_FALSE(scalarAt(*function, "y").update());
}

TEST(Linking, SourceIntoDroppedNodeStaysUnresolved) {
  auto rig = buildRig(R"(<control_rig><muscle_rig>
      <function_group name="functions">
        <scalar_linear_function name="f">
          <scalar name="x" source="/0/muscles/0"/>
          <scalar name="slope" value="3"/>
        </scalar_linear_function>
      </function_group>
      <muscle_array name="muscles"><scalar free="true"/></muscle_array>
    </muscle_rig></control_rig>)");
  // Scalars are not muscles, so the muscle array drops it: the source stays
  // unresolved and the port keeps its own value and mode.
  rig::Scalar& x = scalarAt(*rig, "/0/functions/f/x");
  EXPECT_EQ(x.source(), nullptr);
  EXPECT_EQ(x.mode(), rig::ScalarMode::Set);
}

TEST(Linking, SourceChainWithLimits) {
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_sum name="s">
        <scalar_array name="addends">
          <scalar name="a" free="true" value="0.25"/>
          <scalar name="b" source="../a"/>
          <scalar name="c" source="/0/functions/s/addends/a" max="0.5"/>
          <scalar name="d" source="/0/functions/s/addends/c" min="0.4"/>
        </scalar_array>
      </scalar_sum></function_group></muscle_rig></control_rig>)");
  rig::Scalar& a = scalarAt(*rig, "/0/functions/s/addends/a");
  rig::Scalar& b = scalarAt(*rig, "/0/functions/s/addends/b");
  rig::Scalar& c = scalarAt(*rig, "/0/functions/s/addends/c");
  rig::Scalar& d = scalarAt(*rig, "/0/functions/s/addends/d");
  EXPECT_EQ(b.source(), nullptr) << "paths have no parent step";
  EXPECT_EQ(c.source(), &a);
  EXPECT_TRUE(a.isSource());
  EXPECT_EQ(c.mode(), rig::ScalarMode::Driven);
  EXPECT_EQ(c.initialMode(), rig::ScalarMode::Driven);
  // A link is recorded at both ends: c lists a among its inputs and a lists c among its
  // dependents. Replacing or destroying a source has to undo both.
  EXPECT_TRUE(c.inputs().count(&a));
  EXPECT_TRUE(a.dependents().count(&c));

  // Each scalar applies its own limits to what its source delivers, and the next one reads the
  // limited value: 0.9 becomes 0.5 at c through max, and d keeps 0.5 because it lies above its min
  // of 0.4.
  a.set(0.9);
  test::evaluate(d);
  EXPECT_DOUBLE_EQ(c.value(), 0.5);
  EXPECT_DOUBLE_EQ(d.value(), 0.5);
  // Now 0.1 passes c unchanged, being below its max, and d raises it to 0.4.
  a.set(0.1);
  test::evaluate(d);
  EXPECT_DOUBLE_EQ(d.value(), 0.4);
}

TEST(Linking, SourceCyclesAreRefused) {
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_sum name="s"><scalar_array name="addends">
        <scalar name="a" value="1" source="/0/functions/s/addends/c"/>
        <scalar name="b" value="2" source="/0/functions/s/addends/a"/>
        <scalar name="c" value="3" source="/0/functions/s/addends/b"/>
        <scalar name="self" value="4" source="/0/functions/s/addends/self"/>
      </scalar_array></scalar_sum></function_group></muscle_rig></control_rig>)");
  rig::Scalar& a = scalarAt(*rig, "/0/functions/s/addends/a");
  rig::Scalar& b = scalarAt(*rig, "/0/functions/s/addends/b");
  rig::Scalar& c = scalarAt(*rig, "/0/functions/s/addends/c");
  rig::Scalar& self = scalarAt(*rig, "/0/functions/s/addends/self");
  // Linking in document order: a→c and b→a link; c→b would close the loop.
  EXPECT_EQ(a.source(), &c);
  EXPECT_EQ(b.source(), &a);
  EXPECT_EQ(c.source(), nullptr);
  EXPECT_EQ(self.source(), nullptr);
  EXPECT_EQ(self.mode(), rig::ScalarMode::Set);
  test::evaluate(*rig->resolveNode("/0/functions/s"));
  // a shows c's 3 and b shows a's 3, so their own values 1 and 2 don't count; c and self keep
  // their own 3 and 4, which makes the sum 13.
  EXPECT_DOUBLE_EQ(scalarAt(*rig, "/0/functions/s/sum").value(), 3 + 3 + 3 + 4);
}

TEST(Linking, CyclesThroughFunctionsTerminate) {
  // y = x + 1 where x is sourced from y: the generation guard ends the loop.
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_linear_function name="f">
        <scalar name="intercept" value="1"/>
        <scalar name="x" source="/0/functions/f/y"/>
      </scalar_linear_function></function_group></muscle_rig></control_rig>)");
  rig::Scalar& y = scalarAt(*rig, "/0/functions/f/y");
  // Updating y needs the function, which needs x, which reads y again; the repeated frames check
  // that evaluation comes to an end every time. Only a finite result is expected, not an exact
  // value.
  for (int frame = 0; frame < 3; ++frame) test::evaluate(y);
  EXPECT_TRUE(std::isfinite(y.value()));
}

TEST(Linking, VectorSourcesDriveTheirComponents) {
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <vector_blend name="f">
        <vector name="input1"><scalar name="x" value="1"/><scalar name="y" value="2"/><scalar name="z" value="3"/></vector>
        <vector name="input2" source="/0/functions/f/input1"/>
      </vector_blend>
      <vector_blend name="g"><vector name="input1" source="/0/functions/g/input1"/></vector_blend>
    </function_group></muscle_rig></control_rig>)");
  rig::Vector& input2 = test::vectorAt(*rig, "/0/functions/f/input2");
  ASSERT_NE(input2.source(), nullptr);
  // input2 lists no components in the document, yet x() exists and is Driven: a vector's source
  // links component by component, so input2's z ends up as input1's 3.
  EXPECT_EQ(input2.x()->mode(), rig::ScalarMode::Driven);
  test::evaluate(*rig->resolveNode("/0/functions/f"));
  EXPECT_DOUBLE_EQ(input2.value()[2], 3);
  EXPECT_EQ(test::vectorAt(*rig, "/0/functions/g/input1").source(), nullptr);
}

TEST(Linking, ReplaceAndUnlinkInputs) {
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_sum name="s"><scalar_array name="addends">
        <scalar name="a" value="1"/><scalar name="b" value="2"/>
        <scalar name="c" source="/0/functions/s/addends/a"/>
      </scalar_array></scalar_sum></function_group></muscle_rig></control_rig>)");
  rig::Scalar& a = scalarAt(*rig, "/0/functions/s/addends/a");
  rig::Scalar& b = scalarAt(*rig, "/0/functions/s/addends/b");
  rig::Scalar& c = scalarAt(*rig, "/0/functions/s/addends/c");
  // replaceInput() moves the whole link: c's source becomes b, and a must lose c from its
  // dependents, or a would go on referring to a scalar that no longer reads it.
  c.replaceInput(&a, &b);
  EXPECT_EQ(c.source(), &b);
  EXPECT_FALSE(a.dependents().count(&c));
  test::evaluate(c);
  EXPECT_DOUBLE_EQ(c.value(), 2);
  // Destroying a source leaves no dangling link behind.
  rig->resolveNode("/0/functions/s/addends")->removeChild(&b).reset();
  // From here the reference b is dangling, since reset() destroyed the scalar that removeChild()
  // returned; only a and c remain in the array.
  EXPECT_EQ(c.source(), nullptr);
  EXPECT_TRUE(c.inputs().empty());
  auto* addends = rig->resolveAs<rig::ScalarArray>("/0/functions/s/addends");
  EXPECT_EQ(addends->scalars().size(), 2u);
}

// The base rig answers to /1 even when no muscle rig precedes it, so the first path step isn't its
// position in the text. Only two scalars are free: varying's x, which inner reads through
// varying's y, and the weight w. reader sources from constant, whose x is a fixed 2, so neither of
// those varies.
constexpr const char* kPruneRig = R"(<control_rig><base_rig><function_group name="functions">
    <scalar_linear_function name="varying"><scalar name="x" free="true" value="1"/></scalar_linear_function>
    <scalar_linear_function name="constant"><scalar name="x" value="2"/></scalar_linear_function>
    <scalar_linear_function name="reader"><scalar name="x" source="/1/functions/constant/y"/></scalar_linear_function>
    <function_group name="nested">
      <scalar_linear_function name="inner"><scalar name="x" source="/1/functions/varying/y"/></scalar_linear_function>
    </function_group>
  </function_group>
  <object name="scene"><scalar_array name="weights"><scalar_array name="weight"><scalar name="w" free="true"/></scalar_array></scalar_array></object>
</base_rig></control_rig>)";

TEST(Variability, PruneDeletesWhatNeverVaries) {
  auto rig = buildRig(kPruneRig);
  rig::BaseRig* base = rig->baseRig();
  base->link();
  rig::FunctionGroup* functions = base->functions();
  ASSERT_EQ(functions->childCount(), 4u);

  // The result is false although constant and reader are deleted, so it doesn't tell whether any
  // node was removed. Pointers to deleted nodes dangle afterwards, so nodes have to be resolved by
  // path again.
  EXPECT_FALSE(base->prune());
  EXPECT_TRUE(rig->resolveNode("/1/functions/varying/y")->varying());
  EXPECT_NE(rig->resolveNode("/1/functions/varying"), nullptr);
  EXPECT_NE(rig->resolveNode("/1/functions/nested/inner"), nullptr);
  EXPECT_EQ(rig->resolveNode("/1/functions/constant"), nullptr);
  EXPECT_EQ(rig->resolveNode("/1/functions/reader"), nullptr);
  // Required children stay even when they never vary.
  EXPECT_EQ(base->functions(), functions);
  EXPECT_EQ(base->outputs().size(), 1u);
}

TEST(Variability, AnalysisFollowsSourcesAndParents) {
  auto rig = buildRig(kPruneRig);
  rig->baseRig()->link();
  EXPECT_TRUE(rig->baseRig()->analyseVariability());
  EXPECT_TRUE(rig->resolveNode("/1/functions/nested/inner")->varying());
  // An output nothing reads is reached through its function.
  EXPECT_TRUE(rig->resolveNode("/1/functions/nested/inner/y")->computeVarying());
  // Traced back, reader's y depends on its x, that on constant's y, and that on constant's x,
  // which is a fixed 2; no free scalar lies on the way.
  EXPECT_FALSE(rig->resolveNode("/1/functions/reader/y")->computeVarying());
  EXPECT_FALSE(rig->resolveNode("/1/functions/constant")->varying());
}

TEST(Channels, WeightArraysAndChannelLists) {
  auto rig = buildRig(R"(<control_rig><base_rig><object name="scene">
      <scalar_array name="blend">
        <scalar_array name="weight"><scalar name="smile" free="true" value="0.5"/><scalar free="true"/></scalar_array>
      </scalar_array>
      <vector_array name="v"><vector name="position"/></vector_array>
    </object></base_rig></control_rig>)");
  rig::BaseRig* base = rig->baseRig();
  base->link();
  rig::ControlNode* blend = rig->resolveNode("/1/scene/blend");
  ASSERT_EQ(blend->channelKind(), rig::ChannelKind::WeightArray);
  ASSERT_EQ(base->outputs(), std::vector<rig::ControlNode*>{blend});
  EXPECT_EQ(blend->channelCount(), 2u);
  // The second weight has no name, so its channel is called by its index, counted from 0.
  EXPECT_EQ(blend->channelNames(), (std::vector<std::string>{"smile", "1"}));
  scalarAt(*rig, "/1/scene/blend/weight/smile").set(0.75);
  // A channel carries the offset from the weight's starting value: smile starts at 0.5, so 0.75
  // gives 0.25, and the untouched second weight gives 0.
  EXPECT_EQ(blend->channelValues(), (std::vector<float>{0.25f, 0.0f}));

  rig::ControlNode* position = rig->resolveNode("/1/scene/v/position");
  position->setUnique(true);
  std::vector<rig::Scalar*> scalars;
  // The components are plain Set scalars, neither free nor driven, so a selection of set alone
  // gathers all three, and the channel list is then filled by hand.
  position->collectScalars(scalars, rig::ScalarSelection{.set = true});
  position->channels().assign(scalars.begin(), scalars.end());
  EXPECT_EQ(position->channelNames(), (std::vector<std::string>{"tx", "ty", "tz"}));
  EXPECT_EQ(position->channelValues().size(), 3u);
  EXPECT_EQ(rig->resolveNode("/1/scene/v")->channelCount(), 0u);
}

TEST(Scalars, CollectRestAndReset) {
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_sum name="s"><scalar_array name="addends">
        <scalar name="free" free="true" value="0.5" nvalue="0.25"/>
        <scalar name="set" value="2"/>
        <scalar name="driven" source="/0/functions/s/addends/set"/>
      </scalar_array></scalar_sum></function_group></muscle_rig></control_rig>)");
  rig::Scalar& free = scalarAt(*rig, "/0/functions/s/addends/free");
  EXPECT_DOUBLE_EQ(free.value(), 0.25);  // loading starts at the neutral value
  // A free scalar in the muscle rig counts as a muscle without being declared as one; the set and
  // driven ones don't.
  EXPECT_EQ(rig->muscles(), std::vector<rig::Scalar*>{&free});

  std::vector<rig::Scalar*> setAndDriven;
  rig->muscleRig()->collectScalars(setAndDriven, rig::ScalarSelection{.set = true, .driven = true});
  EXPECT_EQ(setAndDriven.size(), 3u);  // "set", "driven" and the output "sum"
  free.set(0.75);
  // setRest(true) takes the current 0.75 as rest and leaves the neutral value at 0.25, so reset()
  // goes back to 0.75 and not to the value after loading.
  rig->setRest(true);
  EXPECT_DOUBLE_EQ(free.rest(), 0.75);
  EXPECT_DOUBLE_EQ(free.neutralValue(), 0.25);
  free.set(0.1);
  rig->reset();
  EXPECT_DOUBLE_EQ(free.value(), 0.75);
  // restoreRest(true) takes the rest from the document's value attribute, 0.5, and
  // restoreRest(false) takes it from the neutral value, 0.25.
  rig->restoreRest(true);
  EXPECT_DOUBLE_EQ(free.rest(), 0.5);
  rig->restoreRest(false);
  EXPECT_DOUBLE_EQ(free.rest(), 0.25);
  // With false, setRest() stores the current value as the neutral one. That is still 0.75 from
  // reset(), because restoring the rest leaves the current value alone.
  rig->setRest(false);
  EXPECT_DOUBLE_EQ(free.neutralValue(), 0.75);
}

TEST(Copies, CopyIsIndependentAndRelinked) {
  auto rig = buildRig(R"(<control_rig><muscle_rig><function_group name="functions">
      <scalar_linear_function name="f"><scalar name="slope" value="2"/>
        <scalar name="x" source="/0/functions/g/x"/></scalar_linear_function>
      <scalar_linear_function name="g"><scalar name="x" free="true" value="3"/></scalar_linear_function>
    </function_group></muscle_rig></control_rig>)");
  std::unique_ptr<rig::ControlNode> copy = rig::ControlNodeFactory::instance()->copy(*rig);
  auto* copied = dynamic_cast<rig::ControlRigRoot*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(test::toText(*copied), test::toText(*rig));
  ASSERT_NE(copied->muscleRig(), nullptr);
  EXPECT_EQ(copied->muscles().size(), 1u);

  rig::Scalar& x = scalarAt(*copied, "/0/functions/f/x");
  ASSERT_NE(x.source(), nullptr);
  // A copied source has to lead to the copy's own g. A link to the original would make the copy
  // change with it, and the copy would depend on the original staying alive.
  EXPECT_EQ(x.source(), &scalarAt(*copied, "/0/functions/g/x"));
  // The original's x moves to 10, but the copy still reads its own 3 through slope 2 and yields 6;
  // a shared source would give 20.
  scalarAt(*rig, "/0/functions/g/x").set(10);
  test::evaluate(scalarAt(*copied, "/0/functions/f/y"));
  EXPECT_DOUBLE_EQ(scalarAt(*copied, "/0/functions/f/y").value(), 6);
}

}  // namespace
}  // namespace pavilion
