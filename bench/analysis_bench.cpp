// One step of each analysis filter per 10 ms frame, at their defaults: the
// smoother over 13 channels, the energy detector and the pitch detector on
// noisy voiced audio; and the pitch tracker's Viterbi step alone (417
// states, against the exhaustive search's K^2).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "filters/dsp/pitch_viterbi.h"
#include "filters/energy_detector.h"
#include "support/filter_harness.h"
#include "filters/pitch_detector.h"
#include "filters/dsp/pitch_settings.h"
#include "filters/smoother.h"
#include "support/voiced_signal.h"

namespace pavilion::filters {
namespace {

// Ten seconds of a glide from 80 to 300 Hz at 10 dB SNR, as 10 ms frames.
const std::vector<std::vector<float>>& voiceFrames() {
  static const auto frames = [] {
    const auto audio =
        test::voicedSignal({{{0.0, 80.0}, {5.0, 300.0}, {10.0, 80.0}}}, 10.0, 16000, 10.0, 3);
    std::vector<std::vector<float>> out;
    for (std::size_t at = 0; at + 160 <= audio.size(); at += 160)
      out.emplace_back(audio.begin() + at, audio.begin() + at + 160);
    return out;
  }();
  return frames;
}

template <class F>
void stepAudioFilter(benchmark::State& state, const char* output) {
  F filter;
  test::FilterHarness harness(filter);
  const auto& frames = voiceFrames();
  std::size_t s = 0;
  for (auto _ : state) {
    harness.feed("audio", frames[s++ % frames.size()]);
    harness.step();
    benchmark::DoNotOptimize(harness.take(output));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("ns per 10 ms frame");
}

void pitchStep(benchmark::State& state) { stepAudioFilter<filters::PitchDetector>(state, "pitch"); }
BENCHMARK(pitchStep);

void energyStep(benchmark::State& state) { stepAudioFilter<filters::EnergyDetector>(state, "energy"); }
BENCHMARK(energyStep);

void smootherStep(benchmark::State& state) {
  filters::Smoother smoother;  // order 2 over 30 frames
  test::FilterHarness harness(smoother);
  std::vector<std::vector<float>> frames;
  for (int f = 0; f < 100; ++f) {
    std::vector<float> frame(13);
    for (int c = 0; c < 13; ++c) frame[c] = static_cast<float>(1.0 + std::sin(0.1 * f + c));
    frames.push_back(frame);
  }
  std::size_t f = 0;
  for (auto _ : state) {
    harness.feed("rough_input", frames[f++ % frames.size()]);
    harness.step();
    benchmark::DoNotOptimize(harness.take("smoothed_output"));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("ns per 13-channel frame");
}
BENCHMARK(smootherStep);

void pitchViterbiStep(benchmark::State& state) {
  const filters::dsp::PitchSettings settings;
  filters::dsp::PitchViterbi viterbi(417, settings.jumpFactor(), settings.maxLatency);
  std::mt19937 random(1);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<std::vector<double>> costs(64, std::vector<double>(417));
  for (auto& frame : costs)
    for (double& c : frame) c = uniform(random);
  std::size_t f = 0;
  for (auto _ : state) benchmark::DoNotOptimize(viterbi.add(costs[f++ % costs.size()].data()));
  state.SetLabel("ns per frame of 417 states");
}
BENCHMARK(pitchViterbiStep);

}  // namespace
}  // namespace pavilion::filters
