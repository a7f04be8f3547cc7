// The speech features per 10 ms frame: one 512-point FFT (complex, and the
// power spectrum of real values), one analysis window through the MFCC chain,
// one step of the MFCC filter and one step of the CMVN filter, all at their
// defaults.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "support/cmvn_stats_writer.h"
#include "filters/dsp/fft.h"
#include "support/filter_harness.h"
#include "filters/dsp/mfcc_chain.h"
#include "filters/mfcc_extractor.h"
#include "filters/normalizer.h"
#include "support/speech_features_engine.h"
#include "engine/offline_runner.h"
#include "engine/resource_manager.h"

namespace pavilion::filters {
namespace {

std::vector<float> tone(std::size_t count, std::size_t offset) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = static_cast<float>(0.3 * std::sin(0.07 * static_cast<double>(i + offset)) +
                                    0.1 * std::sin(0.9 * static_cast<double>(i + offset)));
  return samples;
}

void fft512(benchmark::State& state) {
  filters::dsp::Fft fft(512);
  std::vector<std::complex<double>> data(512);
  const auto samples = tone(512, 0);
  for (auto _ : state) {
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = samples[i];
    fft.transform(data);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetLabel("ns per 512-point transform");
}
BENCHMARK(fft512);

// The power spectrum of 512 real values, as the MFCC front end takes it.
void powerSpectrum512(benchmark::State& state) {
  filters::dsp::Fft fft(512);
  const auto samples = tone(512, 0);
  const std::vector<double> input(samples.begin(), samples.end());
  std::vector<double> power;
  for (auto _ : state) {
    fft.powerSpectrum(input.data(), power);
    benchmark::DoNotOptimize(power.data());
  }
  state.SetLabel("ns per 512-point power spectrum");
}
BENCHMARK(powerSpectrum512);

void mfccWindow(benchmark::State& state) {
  filters::dsp::MfccChain chain(filters::dsp::MfccSettings{});
  const auto samples = tone(400, 0);
  const std::vector<double> window(samples.begin(), samples.end());
  std::vector<double> coefficients;
  for (auto _ : state) {
    chain.analyse(window, coefficients);
    benchmark::DoNotOptimize(coefficients.data());
  }
  state.SetLabel("ns per analysis window");
}
BENCHMARK(mfccWindow);

void mfccStep(benchmark::State& state) {
  filters::MFCCExtractor mfcc;
  test::FilterHarness harness(mfcc);
  std::vector<std::vector<float>> steps;
  for (std::size_t s = 0; s < 100; ++s) steps.push_back(tone(160, 160 * s));
  std::size_t s = 0;
  for (auto _ : state) {
    harness.feed("audio", steps[s++ % steps.size()]);
    harness.step();
    benchmark::DoNotOptimize(harness.take("mfcc"));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("ns per 10 ms frame");
}
BENCHMARK(mfccStep);

// Statistics of 13 dimensions over 1000 frames, offered through an archive.
void provideStats(engine::ResourceManager& manager) {
  std::vector<double> mean(13), variance(13);
  for (int j = 0; j < 13; ++j) {
    mean[j] = 0.1 * j;
    variance[j] = 1.0 + 0.05 * j;
  }
  test::offerEntries(manager, {{"bench.cmvn_stats", test::cmvnStatsFor(mean, variance, 1000)}});
}

void cmvnStep(benchmark::State& state) {
  auto manager = std::make_shared<engine::ResourceManager>();
  pavilion::resources::ResourceManager::setInstance(manager);
  provideStats(*manager);
  filters::Normalizer norm(engine::EngineContext::of(manager->threadContext()));
  test::FilterHarness harness(norm);
  std::vector<std::vector<float>> frames;
  for (std::size_t f = 0; f < 100; ++f) frames.push_back(tone(13, 13 * f));
  std::size_t f = 0;
  for (auto _ : state) {
    harness.feed("unnormalized_input", frames[f++ % frames.size()]);
    harness.step();
    benchmark::DoNotOptimize(harness.take("normalized_output"));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("ns per 10 ms frame");
  pavilion::resources::ResourceManager::setInstance(nullptr);
}
BENCHMARK(cmvnStep);

// Ten seconds of audio through source -> MFCC -> pass-through -> CMVN ->
// pass-through with the offline runner (CMVN windows at their defaults). The
// work runs on the engine's threads, so the rate is taken from wall time.
void offlineSpeechFeatures(benchmark::State& state) {
  test::SpeechFeaturesResources resources(600, 10000);
  auto engine = resources.buildEngine();
  if (!engine) {
    state.SkipWithError("engine not built");
    return;
  }
  const auto samples = tone(160000, 0);
  for (auto _ : state) benchmark::DoNotOptimize(engine::runOffline(*engine, samples, 16000));
  state.SetItemsProcessed(state.iterations() * 1000);
  state.SetLabel("items = 10 ms frames");
}
BENCHMARK(offlineSpeechFeatures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pavilion::filters
