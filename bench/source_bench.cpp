// One 10 ms source step (store, convert, resample, write the frames) at every
// supported input rate, and one frame through a stream.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/pin.h"
#include "engine/source.h"
#include "engine/stream_settings.h"

namespace pavilion::engine {
namespace {

void sourceStep(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  engine::StreamSettings settings;
  settings.inputSampleRate = rate;
  settings.inputSampleType = engine::kSampleTypeSigned16;
  engine::Source source(settings);
  auto resampled = std::make_shared<engine::FloatPin>("r", engine::Pin::Input);
  auto original = std::make_shared<engine::FloatPin>("o", engine::Pin::Input);
  source.output_pin("resampled_audio").lock()->connect(resampled);
  source.output_pin("original_audio").lock()->connect(original);
  std::vector<std::int16_t> frame(static_cast<std::size_t>(rate / 100));
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<std::int16_t>(10000 * std::sin(0.05 * static_cast<double>(i)));
  engine::FramePtr sink;
  for (auto _ : state) {
    source.push_input(frame.data(), static_cast<unsigned>(frame.size()), nullptr);
    source.step();
    resampled->reader()->advance();
    original->reader()->advance();
    resampled->reader()->take(sink);
    original->reader()->take(sink);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("ns per 10 ms frame");
}
BENCHMARK(sourceStep)->Apply([](benchmark::internal::Benchmark* bench) {
  for (int rate : kSupportedSampleRates) bench->Arg(rate);
});

// A 160-value frame built on an output pin, written and advanced to on the
// connected input: the per-frame cost of every connection.
void streamPushPop(benchmark::State& state) {
  auto out = std::make_shared<engine::FloatPin>("out", engine::Pin::Output, 160, std::vector<std::string>{});
  auto in = std::make_shared<engine::FloatPin>("in", engine::Pin::Input, 160, std::vector<std::string>{});
  out->connect(in);
  for (auto _ : state) {
    out->write(out->make_filled_frame(0.5f));
    in->reader()->advance();
    benchmark::DoNotOptimize(in->reader()->current());
  }
}
BENCHMARK(streamPushPop);

// The stream alone: one existing frame moved in and out.
void streamMoveOnly(benchmark::State& state) {
  engine::Stream stream;
  engine::FramePtr frame = std::make_unique<engine::Frame>(std::vector<float>(160, 0.5f));
  for (auto _ : state) {
    stream.push(std::move(frame));
    stream.pop(frame);
    benchmark::DoNotOptimize(frame.get());
  }
}
BENCHMARK(streamMoveOnly);

}  // namespace
}  // namespace pavilion::engine
