// After warm-up the expression generator's steps allocate nothing, planning
// and a change of mood included.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/expression_character.h"
#include "support/malloc_counter.h"

namespace pavilion::test {
namespace {

using engine::FloatPin;
using engine::Pin;

TEST(ExpressionAllocation, StepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  ExpressionCharacter character;
  auto generator = character.generator(
      R"(<rt_exp_gen pavilion_version="51" min_plateau_frames="5" max_plateau_frames="40"/>)");
  ASSERT_NE(generator, nullptr);
  // All frames are queued before counting starts, because creating them allocates memory. The 1000
  // warm-up steps and the 5000 counted ones use up exactly this number.
  constexpr int kFrames = 6000;
  std::vector<std::shared_ptr<engine::Pin>> feeds;
  for (const char* name : {"speech_pause", "energy", "pitch"}) {
    auto input = generator->input_pin(name).lock();
    input->reader()->setSynchronised(true);
    auto feed = std::make_shared<engine::FloatPin>("feed", engine::Pin::Output);
    ASSERT_TRUE(feed->connect(*input));
    for (int i = 0; i < kFrames; ++i) {
      // The first letter of the pin's name selects the signal: a pause value of 0 for 30 frames in
      // every 300, an energy from 1 to 17, or a pitch from 100 to 139. At i = 310 the values are
      // 0, 5 and 130.
      const float value = name[0] == 's' ? (i % 300 < 30 ? 0.0f : 1.0f) : name[0] == 'e' ? 1.0f + (i % 17) : 100.0f + (i % 40);
      feed->write(std::make_unique<engine::Frame>(std::vector<float>{value}));
    }
    feeds.push_back(feed);
  }
  for (int i = 0; i < 1000; ++i) generator->step();
  engine::CommandValue mood = std::string("sad");
  // Sent after the warm-up but outside the count: the command itself may allocate, while the steps
  // that follow it may not.
  generator->command("mood", mood);
  const long allocations = countMallocs([&] {
    for (int i = 1000; i < kFrames; ++i) generator->step();
  });
  EXPECT_EQ(allocations, 0);
  engine::CommandValue answer;
  generator->command("get_mood", answer);
  // Confirms that the generator accepted the mood.
  EXPECT_EQ(answer, engine::CommandValue(std::string("sad")));
}

}  // namespace
}  // namespace pavilion::test
