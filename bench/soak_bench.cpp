// Soak run: one hour of speech (the committed recording, looped) through the
// demo character's transceiver as fast as it goes, through the C interface
// as a host drives it: each 10 ms piece is fed, the engine's packet comes
// back through the packet callback into the same transceiver's player, the
// output is advanced by 10 ms and every node's channels are read.
//
// Reports the resident memory after warm-up and at the end (and their
// difference, which must stay under 1 MB: the run is marked as an error
// otherwise), the largest and the mean step time, and how many times faster
// than real time the hour went. Not a CI test: it takes minutes.
//   build/bin/bench_soak                       one hour of audio
//   PAVILION_SOAK_SECONDS=60 build/bin/bench_soak   a shorter run
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "self_playback.h"
// Test fixtures (tests/ is on the path).
#include "support/speech_sample.h"
#include "support/temp_folder.h"

namespace {

using pavilion::bench::SelfPlayback;
constexpr unsigned kPiece = SelfPlayback::kPiece;
constexpr double kMaxGrowthKb = 1024.0;

double residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

double soakSeconds() {
  const char* text = std::getenv("PAVILION_SOAK_SECONDS");
  const double seconds = text != nullptr ? std::atof(text) : 3600.0;
  return seconds > 0 ? seconds : 3600.0;
}

void bmSoakHourOfSpeech(benchmark::State& state) {
  pavilion::test::TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  ::setenv("PAVILION_SOURCE_DIR", PAVILION_SOAK_SOURCE_DIR, 0);
  const std::string voice = readFile(PAVILION_SOAK_CHARACTER_DIR "/demo_voice.zip");
  const std::string face = readFile(PAVILION_SOAK_CHARACTER_DIR "/demo_face.zip");
  const std::vector<double> loaded = pavilion::test::loadSpeech16k();
  const std::vector<float> speech(loaded.begin(), loaded.end());
  if (voice.empty() || face.empty() || speech.size() < kPiece) {
    state.SkipWithError("demo character (build target demo_character) or speech recording missing");
    return;
  }
  SelfPlayback host(voice, face, 2);  // 16 kHz
  if (!host.valid()) {
    state.SkipWithError("no transceiver");
    return;
  }

  const std::size_t piecesPerLoop = speech.size() / kPiece;
  std::size_t next = 0;
  std::vector<float> piece(kPiece);
  const auto nextPiece = [&] {
    std::copy_n(speech.begin() + static_cast<std::ptrdiff_t>((next++ % piecesPerLoop) * kPiece), kPiece,
                piece.begin());
  };
  float sink = 0.0f;
  const auto step = [&] {
    nextPiece();
    return host.step(piece.data(), sink);
  };

  // Warm-up: ten seconds of speech, so that every buffer has its size.
  for (int k = 0; k < 1000; ++k) step();
  const double startKb = residentKb();
  const auto steps = static_cast<std::size_t>(soakSeconds() * 100.0);
  double largestMs = 0.0;
  std::size_t missingPackets = 0;
  double totalS = 0.0;
  for (auto _ : state) {
    const auto begun = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < steps; ++k) {
      const auto before = std::chrono::steady_clock::now();
      if (!step()) ++missingPackets;
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
      largestMs = std::max(largestMs, ms);
    }
    totalS = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  }
  const double endKb = residentKb();
  benchmark::DoNotOptimize(sink);

  state.counters["audio_s"] = static_cast<double>(steps) / 100.0;
  state.counters["times_real_time"] = static_cast<double>(steps) / 100.0 / totalS;
  state.counters["rss_start_kb"] = startKb;
  state.counters["rss_end_kb"] = endKb;
  state.counters["rss_growth_kb"] = endKb - startKb;
  state.counters["largest_step_ms"] = largestMs;
  state.counters["mean_step_ms"] = totalS * 1000.0 / static_cast<double>(steps);
  state.counters["missing_packets"] = static_cast<double>(missingPackets);
  if (endKb - startKb > kMaxGrowthKb) state.SkipWithError("resident memory grew by more than 1 MB");
}
BENCHMARK(bmSoakHourOfSpeech)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
