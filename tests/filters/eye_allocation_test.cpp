// After warm-up the blink, microdart and look-at generators' steps allocate
// nothing, events and new gaze moves included.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/eye_character.h"
#include "support/malloc_counter.h"

namespace pavilion::test {
namespace {

using engine::FloatPin;
using engine::Pin;

// Counts the heap allocations of three eye generators once they are running. feedAll queues a
// whole run of input in advance, so creating frames stays outside the count. Each filter then
// takes 100 warm-up steps and 3900 counted ones, which together use up exactly the kFrames queued
// frames. The feeding pins are kept in a vector until the test ends.
constexpr int kFrames = 4000;

// Queues kFrames frames of `value` on the filter's first input.
std::shared_ptr<engine::Pin> feedAll(engine::Filter& filter, float value) {
  auto input = filter.inputs().at(0);
  input->reader()->setSynchronised(true);
  auto feed = std::make_shared<engine::FloatPin>("feed", engine::Pin::Output);
  EXPECT_TRUE(feed->connect(*input));
  for (int i = 0; i < kFrames; ++i)
    feed->write(std::make_unique<engine::Frame>(std::vector<float>{value, value}));
  return feed;
}

TEST(EyeAllocation, StepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  ExpressionCharacter character({{"random_seed.uint", "8"}}, eyeEntries());
  std::vector<std::unique_ptr<engine::Filter>> filters;
  filters.push_back(loadGenerator<filters::BlinkGenerator>(
      character, "rt_blink_gen",
      "<rt_blink_gen pavilion_version=\"51\" blink_interval_mean=\"300\"/>"));
  // Both short means, 300 ms, put many events into the 39 s that are counted.
  filters.push_back(loadGenerator<filters::MicrodartGenerator>(
      character, "rt_dart_gen",
      "<rt_dart_gen pavilion_version=\"51\" gaze_interval_mean=\"300\"/>"));
  filters.push_back(loadGenerator<filters::LookatGenerator>(character, "rt_lookat"));
  std::vector<std::shared_ptr<engine::Pin>> feeds;
  for (auto& filter : filters) {
    ASSERT_NE(filter, nullptr);
    feeds.push_back(feedAll(*filter, 0.0f));
    for (int i = 0; i < 100; ++i) filter->step();
  }
  auto& lookat = *filters.back();
  // Built before counting starts, so that only the command's own work is measured.
  engine::CommandValue targets[] = {engine::GazeTarget{0.5, 0.5, 0},
                                      engine::GazeTarget{-0.5, -0.5, 1},
                                      engine::GazeTarget{0.1, -0.9, 0}};
  const long allocations = countMallocs([&] {
    for (int i = 100; i < kFrames; ++i) {
      // Seven commands fall into the counted stretch, at steps 500 to 3500, starting with
      // targets[1].
      if (i % 500 == 0) lookat.command("lookat", targets[(i / 500) % 3]);
      for (auto& filter : filters) filter->step();
    }
  });
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace pavilion::test
