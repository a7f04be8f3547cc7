// Series channels drive control-rig scalars: binding by name and path,
// unbinding, and rigs destroyed while a series is bound to them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "data/irregular_time_series.h"
#include "data/regular_time_series.h"
#include "rig/control_rig.h"
#include "rig/muscles/muscle.h"
#include "support/rig_test_support.h"

namespace pavilion {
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

TEST(RigBinding, ChannelsDriveScalarsOfTheSameNameOrPath) {
  auto rig = makeRig();
  data::RegularTimeSeries series = motion();
  rig::Muscle* jaw = rig->findMuscle("jaw");
  jaw->set(0.9);
  series.bindRig(*rig);
  // Binding resets the muscles and evaluates the rig once.
  EXPECT_EQ(jaw->value(), 0.0);
  ASSERT_EQ(series.boundRigs().size(), 1u);
  EXPECT_EQ(series.boundScalars(0).size(), 1u);
  EXPECT_EQ(series.boundScalars(0)[0].scalar, jaw);
  EXPECT_EQ(series.boundScalars(0)[0].rig, rig.get());
  EXPECT_EQ(series.boundScalars(1)[0].scalar, rig->findMuscle("pucker"));
  EXPECT_EQ(series.boundScalars(4).size(), 0u);

  series.setTime(5.0);
  EXPECT_DOUBLE_EQ(jaw->value(), 0.3);
  EXPECT_DOUBLE_EQ(rig->findMuscle("pucker")->value(), 0.6);
  EXPECT_DOUBLE_EQ(scalar(*rig, "/0/functions/f/x").value(), 1.0);  // limited by its max
  EXPECT_DOUBLE_EQ(scalar(*rig, "/0/functions/f/slope").value(), 2.0);  // a constant keeps its value
}

TEST(RigBinding, BindingTwiceAddsNothing) {
  auto rig = makeRig();
  data::RegularTimeSeries series = motion();
  series.bindRig(*rig);
  series.bindRig(*rig);
  EXPECT_EQ(series.boundRigs().size(), 1u);
  EXPECT_EQ(series.boundScalars(0).size(), 1u);
}

TEST(RigBinding, ARigWithoutMatchingScalarsIsNotBound) {
  auto rig = makeRig();
  data::RegularTimeSeries series({"nobody", "lips"}, 100.0);  // "lips" is an array, not a scalar
  series.bindRig(*rig);
  EXPECT_TRUE(series.boundRigs().empty());
  rig::ControlRig empty(nullptr);
  series.bindRig(empty);
  EXPECT_TRUE(series.boundRigs().empty());
}

TEST(RigBinding, UnbindingOneRigOrAll) {
  auto first = makeRig();
  auto second = makeRig();
  data::IrregularTimeSeries series({"jaw"});
  series.setInterpolation(0, {data::InterpolationKind::Linear, 2});
  series.addKey(0, 0.0, 0.0);
  series.addKey(0, 100.0, 1.0);
  series.bindRig(*first);
  series.bindRig(*second);
  ASSERT_EQ(series.boundScalars(0).size(), 2u);

  rig::ControlRig stranger(nullptr);
  series.unbindRig(&stranger);  // not bound: nothing changes
  EXPECT_EQ(series.boundRigs().size(), 2u);

  series.unbindRig(first.get());
  ASSERT_EQ(series.boundRigs().size(), 1u);
  ASSERT_EQ(series.boundScalars(0).size(), 1u);
  EXPECT_EQ(series.boundScalars(0)[0].rig, second.get());
  series.setTime(50.0);
  EXPECT_DOUBLE_EQ(first->findMuscle("jaw")->value(), 0.0);
  EXPECT_DOUBLE_EQ(second->findMuscle("jaw")->value(), 0.5);

  series.bindRig(*first);
  series.unbindRig();
  EXPECT_TRUE(series.boundRigs().empty());
  EXPECT_TRUE(series.boundScalars(0).empty());
  series.setTime(100.0);
  EXPECT_DOUBLE_EQ(second->findMuscle("jaw")->value(), 0.5);
}

TEST(RigBinding, ADestroyedRigUnbindsItself) {
  auto doomed = makeRig();
  auto kept = makeRig();
  data::RegularTimeSeries series = motion();
  series.bindRig(*doomed);
  series.bindRig(*kept);
  doomed.reset();
  ASSERT_EQ(series.boundRigs().size(), 1u);
  EXPECT_EQ(series.boundRigs()[0], kept.get());
  for (std::size_t c = 0; c < series.channelCount(); ++c) {
    for (const data::BoundScalar& target : series.boundScalars(c)) EXPECT_EQ(target.rig, kept.get());
  }
  series.setTime(10.0);  // writes only into the rig that is left
  EXPECT_DOUBLE_EQ(kept->findMuscle("jaw")->value(), 0.4);
  kept.reset();
  EXPECT_TRUE(series.boundRigs().empty());
  series.setTime(0.0);
}

TEST(RigBinding, ASeriesDestroyedFirstStopsListening) {
  auto rig = makeRig();
  {
    data::RegularTimeSeries series = motion();
    series.bindRig(*rig);
    // A copy carries no bindings.
    data::RegularTimeSeries copy(series);
    EXPECT_TRUE(copy.boundRigs().empty());
    EXPECT_EQ(copy.channelCount(), series.channelCount());
  }
  rig.reset();  // must not reach the destroyed series
}

TEST(RigBinding, ARigDestroyedElsewhereUnbindsUnderTheOwnersLock) {
  auto rig = makeRig();
  std::mutex guard;
  data::RegularTimeSeries series = motion();
  series.setBindingGuard(&guard);
  series.bindRig(*rig);
  std::atomic<bool> destroyed{false};
  std::thread destroyer;
  {
    std::lock_guard lock(guard);
    destroyer = std::thread([&] {
      rig.reset();
      destroyed = true;
    });
    // While the owner holds its lock the rig cannot unbind.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(series.boundRigs().size(), 1u);
  }
  destroyer.join();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(series.boundRigs().empty());
}

TEST(RigBinding, RemovedChannelsTakeTheirTargets) {
  auto rig = makeRig();
  data::RegularTimeSeries series = motion();
  series.bindRig(*rig);
  series.removeChannel(0);
  EXPECT_EQ(series.boundScalars(0)[0].scalar, rig->findMuscle("pucker"));
  series.setTime(0.0);
  EXPECT_DOUBLE_EQ(rig->findMuscle("pucker")->value(), 0.4);
  EXPECT_DOUBLE_EQ(rig->findMuscle("jaw")->value(), 0.0);
  const std::size_t added = series.addChannel("jaw");
  EXPECT_TRUE(series.boundScalars(added).empty());  // bound only by the next bindRig
}

}  // namespace
}  // namespace pavilion
