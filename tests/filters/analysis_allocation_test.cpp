// Steps of the smoother, the energy detector and the pitch detector allocate
// nothing once their shapes have settled: their buffers are sized then, and
// each writes its output in the input frame it consumed. Counts calls of
// malloc while steps run over frames queued beforehand (queueing allocates
// the frames); the outputs are not connected, so written frames are freed.
// Not available under AddressSanitizer, which owns malloc itself.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "filters/energy_detector.h"
#include "filters/pitch_detector.h"
#include "filters/smoother.h"
#include "engine/pin.h"
#include "support/malloc_counter.h"
#include "support/voiced_signal.h"

namespace pavilion::test {
namespace {

using engine::Filter;

constexpr int kSteps = 300;

// Feeds `frames` to the filter's only input and counts what the steps after
// the first `warmUp` allocate.
long allocationsOfSteps(engine::Filter& filter, const std::vector<std::vector<float>>& frames,
                          int warmUp) {
  const auto dimension = static_cast<int>(frames.front().size());
  auto feed = std::make_shared<engine::FloatPin>("feed", engine::Pin::Output, dimension,
                                                   std::vector<std::string>{});
  auto input = filter.inputs().front();
  input->reader()->setSynchronised(true);
  EXPECT_TRUE(feed->connect(*input));
  filter.pull_input_shapes();
  filter.propagate_dimensions();
  filter.prepare();
  for (const auto& values : frames) feed->write(std::make_unique<engine::Frame>(values));
  for (int s = 0; s < warmUp; ++s) filter.step();
  return countMallocs([&] {
    for (std::size_t s = static_cast<std::size_t>(warmUp); s < frames.size(); ++s) filter.step();
  });
}

std::vector<std::vector<float>> audioFrames(int count) {
  const auto audio = voicedSignal({{{0.0, 90.0}, {3.0, 320.0}}}, count * 0.01, 16000, 10.0, 9);
  std::vector<std::vector<float>> frames;
  for (int s = 0; s < count; ++s)
    frames.emplace_back(audio.begin() + 160 * s, audio.begin() + 160 * (s + 1));
  return frames;
}

TEST(AnalysisAllocation, SmootherStepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  filters::Smoother smoother;
  std::vector<std::vector<float>> frames;
  for (int s = 0; s < kSteps; ++s)
    frames.push_back({static_cast<float>(std::sin(0.1 * s)), 0.5f, static_cast<float>(s % 7)});
  EXPECT_EQ(allocationsOfSteps(smoother, frames, 0), 0);
}

TEST(AnalysisAllocation, EnergyDetectorStepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  filters::EnergyDetector detector;
  EXPECT_EQ(allocationsOfSteps(detector, audioFrames(kSteps), 0), 0);
}

TEST(AnalysisAllocation, PitchDetectorStepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  filters::PitchDetector detector;
  EXPECT_EQ(allocationsOfSteps(detector, audioFrames(kSteps), 0), 0);
}

TEST(AnalysisAllocation, TheCounterSeesAllocations) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  std::vector<float>* kept = nullptr;
  EXPECT_GE(countMallocs([&] { kept = new std::vector<float>(1000); }), 2);
  delete kept;
}

}  // namespace
}  // namespace pavilion::test
