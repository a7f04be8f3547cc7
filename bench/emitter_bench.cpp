// Cost of one emitter step of a networked sender (60 motion channels
// quantised plus 10 ms of 16 kHz audio through Opus, packed and serialised)
// and of writing the decoding configuration with a small rig.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "transport/emitter.h"
#include "resources/resource_manager.h"
// Test fixtures (tests/ is on the path).
#include "support/speech_signal.h"
#include "support/emitter_harness.h"
#include "support/archive_builder.h"

namespace {

using pavilion::transport::Emitter;

// Times two calls on an Emitter whose motion and audio inputs are connected through a test
// harness. The step case feeds one frame to each input while the clock is paused, then times
// step(); the resulting packets go to a callback that adds up their sizes. The describe case puts
// a small rig into the resources and times the creation of the description string. Both take their
// context from senderContext, and all wiring is done before the timing loop.
constexpr int kMotionChannels = 60;
// Samples in 10 ms at 16 kHz.
constexpr std::size_t kAudioFrame = 160;

// A sender whose packets leave the process.
pavilion::engine::EngineContext senderContext(pavilion::resources::ResourceSet resources = {}) {
  pavilion::engine::StreamSettings settings;
  // Set by hand because the context is made before any callback is installed. bmEmitterStep
  // installs one later, and bmEmitterDescribe installs none.
  settings.packetCallbackPresent = true;
  return pavilion::engine::EngineContext(std::move(resources), settings);
}

void bmEmitterStep(benchmark::State& state) {
  pavilion::transport::Emitter emitter(senderContext());
  pavilion::test::EmitterHarness harness(emitter);
  harness.connect(pavilion::transport::Emitter::Motion, kMotionChannels);
  harness.connect(pavilion::transport::Emitter::Audio, static_cast<int>(kAudioFrame));
  std::size_t bytes = 0;
  emitter.set_output_callback([&bytes](std::string_view packet) { bytes += packet.size(); });

  const std::vector<float> speech = pavilion::test::speechLikeSignal(16000, 2.0);
  // Whole frames only, so the slice taken below stays inside the signal.
  const std::size_t frames = speech.size() / kAudioFrame;
  std::size_t frame = 0;
  for (auto _ : state) {
    // Building and feeding the input vectors is kept out of the measured time.
    state.PauseTiming();
    // Frame n starts at sample 160 * n; frame 3 covers samples 480 to 639.
    const auto at = speech.begin() + static_cast<std::ptrdiff_t>(kAudioFrame * frame);
    harness.feed(pavilion::transport::Emitter::Audio, std::vector<float>(at, at + static_cast<std::ptrdiff_t>(kAudioFrame)));
    std::vector<float> motion(kMotionChannels);
    for (int c = 0; c < kMotionChannels; ++c) motion[c] = 0.9f * static_cast<float>(std::sin(0.05 * frame + c));
    harness.feed(pavilion::transport::Emitter::Motion, std::move(motion));
    frame = (frame + 1) % frames;
    state.ResumeTiming();
    emitter.step();
  }
  state.counters["bytes_per_packet"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(bmEmitterStep);

constexpr const char* kRig = R"(<control_rig pavilion_version="51">
  <muscle_rig speech_speed_factor="1.2">
    <muscle_array name="muscles"/>
    <function_group name="functions">
      <scalar_mean name="mean"><scalar_array name="inputs"><scalar name="a" value="2"/><scalar name="b"/></scalar_array>
        <scalar_array name="weights"><scalar value="2"/><scalar value="1"/></scalar_array></scalar_mean>
    </function_group>
  </muscle_rig>
  <base_rig><object name="scene"/></base_rig>
</control_rig>)";

void bmEmitterDescribe(benchmark::State& state) {
  // Comes first, so the built-in types are registered before anything can read the rig.
  pavilion::catalog::registerBuiltinTypes();
  pavilion::resources::ResourceSet resources;
  resources.add(pavilion::test::archiveOf({{"face.ctr", kRig}}));
  // Takes over the resources, which must not be used afterwards. The context is kept in a variable
  // because describe() needs its settings below.
  const pavilion::engine::EngineContext context = senderContext(std::move(resources));
  pavilion::transport::Emitter emitter(context);
  pavilion::test::EmitterHarness harness(emitter);
  std::vector<std::string> names;
  // One name per connected motion channel, muscle_0 to muscle_59.
  for (int c = 0; c < kMotionChannels; ++c) names.push_back("muscle_" + std::to_string(c));
  harness.connect(pavilion::transport::Emitter::Motion, kMotionChannels, names);
  harness.connect(pavilion::transport::Emitter::Audio, static_cast<int>(kAudioFrame));
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string description = emitter.describe(context.settings());
    // Overwritten rather than summed, so the counter shows the size of one description.
    size = description.size();
    benchmark::DoNotOptimize(description.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(bmEmitterDescribe);

}  // namespace
