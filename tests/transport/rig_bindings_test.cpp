// Motion channels drive control-rig scalars: binding by name and path,
// unbinding one rig or all, writing a series' samples.

#include <gtest/gtest.h>

#include <memory>

#include "data/irregular_time_series.h"
#include "data/regular_time_series.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"
#include "support/rig_test_support.h"
#include "transport/rig_bindings.h"

namespace pavilion::transport {
namespace {

constexpr const char* kRig = R"(<control_rig>
  <muscle_rig>
    <muscle_array name="muscles"><muscle name="jaw"/><muscle_array name="lips"><muscle name="pucker"/></muscle_array></muscle_array>
    <function_group name="functions">
      <scalar_linear_function name="f"><scalar name="slope" value="2"/><scalar name="x" free="true" max="1"/></scalar_linear_function>
    </function_group>
  </muscle_rig>
</control_rig>)";

std::unique_ptr<rig::ControlRig> makeRig() { return std::make_unique<rig::ControlRig>(test::buildRig(kRig)); }

rig::Scalar& scalar(rig::ControlRig& rig, const std::string& path) { return test::scalarAt(*rig.root(), path); }

// Channels named after rig scalars in every way a name can point at one.
data::RegularTimeSeries motion() {
  data::RegularTimeSeries series({"jaw", "lips/pucker", "/0/functions/f/x", "slope", "nobody"}, 100.0);
  series.appendFrame({0.2, 0.4, 0.6, 9.0, 1.0});
  series.appendFrame({0.4, 0.8, 5.0, 9.0, 1.0});
  return series;
}

// Bindings for every channel of the series.
RigBindings bindingsOf(const data::NumericalTimeSeries& series) { return RigBindings(series.channelCount()); }

TEST(RigBinding, ChannelsDriveScalarsOfTheSameNameOrPath) {
  auto rig = makeRig();
  data::RegularTimeSeries series = motion();
  RigBindings bindings = bindingsOf(series);
  rig::Muscle* jaw = rig->findMuscle("jaw");
  jaw->set(0.9);
  bindings.bind(*rig, series.channelNames());
  // Binding resets the muscles and evaluates the rig once.
  EXPECT_EQ(jaw->value(), 0.0);
  ASSERT_EQ(bindings.rigs().size(), 1u);
  EXPECT_EQ(bindings.targets(0).size(), 1u);
  EXPECT_EQ(bindings.targets(0)[0].scalar, jaw);
  EXPECT_EQ(bindings.targets(0)[0].rig, rig.get());
  EXPECT_EQ(bindings.targets(1)[0].scalar, rig->findMuscle("pucker"));
  EXPECT_EQ(bindings.targets(4).size(), 0u);
  EXPECT_TRUE(bindings.targets(99).empty());

  series.setTime(5.0);
  bindings.write(series);
  EXPECT_DOUBLE_EQ(jaw->value(), 0.3);
  EXPECT_DOUBLE_EQ(rig->findMuscle("pucker")->value(), 0.6);
  EXPECT_DOUBLE_EQ(scalar(*rig, "/0/functions/f/x").value(), 1.0);  // limited by its max
  EXPECT_DOUBLE_EQ(scalar(*rig, "/0/functions/f/slope").value(), 2.0);  // a constant keeps its value
}

TEST(RigBinding, BindingTwiceAddsNothing) {
  auto rig = makeRig();
  data::RegularTimeSeries series = motion();
  RigBindings bindings = bindingsOf(series);
  bindings.bind(*rig, series.channelNames());
  bindings.bind(*rig, series.channelNames());
  EXPECT_EQ(bindings.rigs().size(), 1u);
  EXPECT_EQ(bindings.targets(0).size(), 1u);
}

TEST(RigBinding, ARigWithoutMatchingScalarsIsNotBound) {
  auto rig = makeRig();
  data::RegularTimeSeries series({"nobody", "lips"}, 100.0);  // "lips" is an array, not a scalar
  RigBindings bindings = bindingsOf(series);
  bindings.bind(*rig, series.channelNames());
  EXPECT_TRUE(bindings.rigs().empty());
  rig::ControlRig empty(nullptr);
  bindings.bind(empty, series.channelNames());
  EXPECT_TRUE(bindings.rigs().empty());
}

TEST(RigBinding, UnbindingOneRigOrAll) {
  auto first = makeRig();
  auto second = makeRig();
  data::IrregularTimeSeries series({"jaw"});
  series.setInterpolation(0, {data::InterpolationKind::Linear, 2});
  series.addKey(0, 0.0, 0.0);
  series.addKey(0, 100.0, 1.0);
  RigBindings bindings = bindingsOf(series);
  bindings.bind(*first, series.channelNames());
  bindings.bind(*second, series.channelNames());
  ASSERT_EQ(bindings.targets(0).size(), 2u);

  rig::ControlRig stranger(nullptr);
  bindings.unbind(&stranger);  // not bound: nothing changes
  EXPECT_EQ(bindings.rigs().size(), 2u);

  bindings.unbind(first.get());
  ASSERT_EQ(bindings.rigs().size(), 1u);
  ASSERT_EQ(bindings.targets(0).size(), 1u);
  EXPECT_EQ(bindings.targets(0)[0].rig, second.get());
  series.setTime(50.0);
  bindings.write(series);
  EXPECT_DOUBLE_EQ(first->findMuscle("jaw")->value(), 0.0);
  EXPECT_DOUBLE_EQ(second->findMuscle("jaw")->value(), 0.5);

  bindings.bind(*first, series.channelNames());
  bindings.unbind(nullptr);
  EXPECT_TRUE(bindings.rigs().empty());
  EXPECT_TRUE(bindings.targets(0).empty());
  series.setTime(100.0);
  bindings.write(series);
  EXPECT_DOUBLE_EQ(second->findMuscle("jaw")->value(), 0.5);
}

TEST(RigBinding, ASeriesKnowsNoRig) {
  auto rig = makeRig();
  data::RegularTimeSeries series = motion();
  RigBindings bindings = bindingsOf(series);
  bindings.bind(*rig, series.channelNames());
  // Only the bindings write: moving the series alone leaves the rig as it is.
  series.setTime(10.0);
  EXPECT_DOUBLE_EQ(rig->findMuscle("jaw")->value(), 0.0);
  bindings.write(series);
  EXPECT_DOUBLE_EQ(rig->findMuscle("jaw")->value(), 0.4);
  // Fewer bindings than channels: the channels beyond them write nothing.
  RigBindings narrow(1);
  narrow.bind(*rig, series.channelNames());
  series.setTime(0.0);
  narrow.write(series);
  EXPECT_DOUBLE_EQ(rig->findMuscle("jaw")->value(), 0.2);
  EXPECT_DOUBLE_EQ(rig->findMuscle("pucker")->value(), 0.0);
}

}  // namespace
}  // namespace pavilion::transport
