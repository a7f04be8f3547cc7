// One character end to end through the C interface, per 10 ms of audio:
// VX_Input of one piece, the engine's step on its own thread up to the
// packet (handed back through the packet callback into the same
// transceiver's player), VX_AdvanceOutput and VX_GetOutputAnimation of every
// node. "characters_per_core" is how many such characters one core keeps in
// real time (10 ms of audio per step divided by the step's wall time, which
// includes the hand-over between threads).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "self_playback.h"
// Test fixtures (tests/ is on the path).
#include "support/speaking_character.h"
#include "support/temp_folder.h"

namespace {

using pavilion::bench::SelfPlayback;
constexpr unsigned kPiece = SelfPlayback::kPiece;

void bmCharacterStep(benchmark::State& state) {
  pavilion::test::TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const pavilion::test::SpeakingCharacter character;
  SelfPlayback host(character.voice, character.face, 2);
  if (!host.valid()) {
    state.SkipWithError("no transceiver");
    return;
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
    host.input(piece.data());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  float sink = 0.0f;
  for (auto _ : state) {
    fill();
    host.step(piece.data(), sink, std::chrono::hours(1));
  }
  benchmark::DoNotOptimize(sink);
  state.counters["characters_per_core"] =
      benchmark::Counter(0.010 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(bmCharacterStep)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
