// An emitter step allocates nothing: codecs, packet, payload strings and
// the serialised bytes are all prepared when the shapes settle. Counts
// calls of malloc (which operator new uses) while steps run; not available
// under AddressSanitizer, which owns malloc itself.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/stream_settings.h"
#include "transport/emitter.h"
#include "support/emitter_harness.h"
#include "support/malloc_counter.h"

namespace pavilion::test {
namespace {

using transport::Emitter;

constexpr int kSteps = 200;

// Runs kSteps steps over frames queued beforehand (queueing allocates the
// frames and the streams' storage) and counts what the steps allocate.
long allocationsOfSteps(bool networked) {
  engine::StreamSettings settings;
  settings.packetCallbackPresent = networked;
  transport::Emitter emitter(engine::EngineContext(resources::ResourceSet(), settings));
  std::vector<std::size_t> sizes;
  sizes.reserve(kSteps);
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Motion, 60);
  harness.connect(transport::Emitter::Audio, 160);
  harness.connect(transport::Emitter::Analytics, 300);
  harness.connectUserData(8);
  // Replaces the harness's packet parser, which allocates.
  emitter.set_output_callback([&sizes](std::string_view packet) { sizes.push_back(packet.size()); });
  for (int step = 0; step < kSteps; ++step) {
    std::vector<float> motion(60), audio(160), analytics(300);
    for (std::size_t k = 0; k < motion.size(); ++k) motion[k] = static_cast<float>(std::sin(0.1 * step + k));
    for (std::size_t n = 0; n < audio.size(); ++n)
      audio[n] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 220 * (160.0 * step + n) / 16000));
    for (std::size_t k = 0; k < analytics.size(); ++k) analytics[k] = k % 2 ? -0.5f : 0.5f;
    harness.feed(transport::Emitter::Motion, std::move(motion));
    harness.feed(transport::Emitter::Audio, std::move(audio));
    harness.feed(transport::Emitter::Analytics, std::move(analytics));
    harness.feedBytes(std::vector<std::uint8_t>(8, static_cast<std::uint8_t>(step)));
  }
  const long counted = countMallocs([&] {
    for (int step = 0; step < kSteps; ++step) emitter.step();
  });
  EXPECT_EQ(sizes.size(), static_cast<std::size_t>(kSteps));
  return counted;
}

TEST(EmitterAllocation, NetworkedStepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  EXPECT_EQ(allocationsOfSteps(true), 0);
}

TEST(EmitterAllocation, UncompressedStepsAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  EXPECT_EQ(allocationsOfSteps(false), 0);
}

TEST(EmitterAllocation, TheCounterSeesAllocations) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  std::vector<float>* kept = nullptr;
  EXPECT_GE(countMallocs([&] { kept = new std::vector<float>(1000); }), 2);
  delete kept;
}

}  // namespace
}  // namespace pavilion::test
