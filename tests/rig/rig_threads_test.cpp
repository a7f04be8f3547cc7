// Rigs evaluated on different threads at the same time (two characters, a
// generator's own copy) give exactly what each gives alone.

#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/linked_rig.h"
#include "rig/muscles/muscle.h"

namespace pavilion {
namespace {

// Two joints with nine channels each give the 18 values a frame is checked for. The lip hangs
// under the jaw, and both muscles target the jaw.
const char* const kRig = R"(
<control_rig>
  <muscle_rig>
    <muscle_array name="muscles">
      <muscle name="jaw"><translation target="/base_rig/scene/jaw/position/y" translation="2"/></muscle>
      <muscle name="turn"><rotation target="/base_rig/scene/jaw" z="60"/></muscle>
    </muscle_array>
  </muscle_rig>
  <base_rig name="base_rig">
    <object name="scene">
      <object name="jaw" joint="true">
        <vector name="position"><scalar name="x" free="true"/><scalar name="y" free="true"/><scalar name="z" free="true"/></vector>
        <vector name="orientation"><scalar name="x" free="true"/><scalar name="y" free="true"/><scalar name="z" free="true"/></vector>
        <object name="lip" joint="true"><vector name="position"><scalar name="y" value="1" free="true"/></vector></object>
      </object>
    </object>
  </base_rig>
</control_rig>)";

// Each run keeps all its frames: 20000 times 18 floats are about 1.4 MB, plus the vectors
// themselves. Fewer frames leave the two threads less time side by side.
constexpr int kFrames = 20000;

// Every output channel of every frame, the muscles stepping through their range.
std::vector<std::vector<float>> runFrames(rig::ControlRigRoot& rig) {
  rig::Muscle* jaw = rig.findMuscle("jaw");
  rig::Muscle* turn = rig.findMuscle("turn");
  std::vector<std::vector<float>> frames;
  for (int i = 0; i < kFrames; ++i) {
    // Both muscles repeat every ten frames but in different steps: jaw goes 0, 0.1, 0.2 and turn
    // 0, 0.3, 0.6, 0.9, 0.2. They must be set before update() for the frame to show them.
    jaw->set((i % 10) / 10.0);
    turn->set((i * 3 % 10) / 10.0);
    rig.update();
    std::vector<float>& frame = frames.emplace_back();
    for (rig::ControlNode* node : rig.baseRig()->outputs()) {
      const std::vector<float>& values = node->channelValues();
      frame.insert(frame.end(), values.begin(), values.end());
    }
  }
  return frames;
}

TEST(RigThreads, RigsOnTwoThreadsGiveTheirSingleThreadResults) {
  const std::vector<std::vector<float>> expected = runFrames(*test::buildLinkedRig(kRig));
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames));
  ASSERT_EQ(expected[1].size(), 18u);
  // Frames 0 and 1 must differ, otherwise a rig that ignores its muscles would pass the comparison
  // below.
  ASSERT_NE(expected[1], expected[0]);

  auto first = test::buildLinkedRig(kRig);
  auto second = test::buildLinkedRig(kRig);
  std::vector<std::vector<float>> fromFirst, fromSecond;
  // The count equals the number of threads that wait on it; a higher one would block both forever.
  // Each thread writes its own vector, which is read only after join().
  std::latch start(2);
  std::thread one([&] {
    start.arrive_and_wait();
    fromFirst = runFrames(*first);
  });
  std::thread two([&] {
    start.arrive_and_wait();
    fromSecond = runFrames(*second);
  });
  one.join();
  two.join();
  int mismatches = 0;
  for (int i = 0; i < kFrames; ++i) {
    if (fromFirst[i] != expected[i]) ++mismatches;
    if (fromSecond[i] != expected[i]) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace pavilion
