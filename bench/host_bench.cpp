// One character end to end through the C interface, per 10 ms of audio:
// VX_Input of one piece, the engine's step on its own thread up to the
// packet (handed back through the packet callback into the same
// transceiver's player), VX_AdvanceOutput and VX_GetOutputAnimation of every
// node. "characters_per_core" is how many such characters one core keeps in
// real time (10 ms of audio per step divided by the step's wall time, which
// includes the hand-over between threads).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "VX_Com.h"
// Test fixtures (tests/ is on the path).
#include "support/speaking_character.h"
#include "support/temp_folder.h"

namespace {

constexpr unsigned kPiece = 160;

std::atomic<TransceiverPtr> g_self{nullptr};
std::atomic<std::size_t> g_packets{0};

void playBack(const char* data, size_t length) {
  VX_STDLN_Receive(g_self.load(), 0, data, length);
  g_packets.fetch_add(1);
}

void BM_CharacterStep(benchmark::State& state) {
  pavilion::test::TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  VX_Initialize();
  const pavilion::test::SpeakingCharacter character;
  const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
  TransceiverPtr handle = nullptr;
  if (VX_STDLN_CreateTransceiver(character.voice.data(), character.voice.size(), character.face.data(),
                                 character.face.size(), &traits, VX_STREAM_MOTION | VX_STREAM_AUDIO, playBack, 0, 1,
                                 0.3f, 100.0f, &handle) != VX_OK) {
    state.SkipWithError("no transceiver");
    return;
  }
  g_self = handle;
  const char* configuration = nullptr;
  size_t length = 0;
  VX_STDLN_GetDecodingConfiguration(handle, &configuration, &length);
  VX_STDLN_ConnectUser(handle, 0, configuration, length);
  VX_OutputTraits output{};
  VX_GetOutputTraits(handle, 0, &output);
  std::vector<std::string> nodes;
  for (uint32_t i = 0; i < output.node_count; ++i) {
    VX_AnimationNodeInfo info{};
    VX_GetAnimationNodeInfo(handle, 0, static_cast<int>(i), &info);
    nodes.emplace_back(info.name);
  }
  std::vector<float> piece(kPiece);
  std::size_t n = 0;
  const auto fill = [&] {
    for (unsigned k = 0; k < kPiece; ++k) piece[k] = 0.3f * static_cast<float>(((n * kPiece + k) * 37 % 200)) / 200.0f;
    ++n;
  };
  // Until the first packets come (the features hold a few frames back).
  for (int warm = 0; warm < 30; ++warm) {
    fill();
    VX_Input(handle, piece.data(), kPiece, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  float sink = 0.0f;
  for (auto _ : state) {
    fill();
    const std::size_t before = g_packets.load();
    VX_Input(handle, piece.data(), kPiece, nullptr);
    while (g_packets.load() == before) std::this_thread::yield();
    VX_AdvanceOutput(handle, 10.0f);
    for (const std::string& node : nodes) {
      const float* values = nullptr;
      VX_GetOutputAnimation(handle, 0, node.c_str(), &values);
      if (values != nullptr) sink += values[0];
    }
  }
  benchmark::DoNotOptimize(sink);
  state.counters["characters_per_core"] =
      benchmark::Counter(0.010 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  VX_STDLN_DestroyTransceiver(handle);
  VX_Shutdown();
}
BENCHMARK(BM_CharacterStep)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
