// The player's motion buffer on every host frame: append one frame of 60
// channels, seek to the playback time, read every channel.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/circular_time_series.h"

namespace {

void bmCircularAppendSeekValue(benchmark::State& state) {
  const auto channels = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  for (std::size_t c = 0; c < channels; ++c) names.push_back("c" + std::to_string(c));
  pavilion::data::CircularTimeSeries series(names, 50, 100.0);
  std::vector<double> frame(channels, 0.5);
  double sum = 0.0;
  for (auto _ : state) {
    frame[0] += 0.001;
    series.appendFrame(frame);
    series.setTime(series.duration() - 45.0);
    for (std::size_t c = 0; c < channels; ++c) sum += series.sample(c);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bmCircularAppendSeekValue)->Arg(60);

}  // namespace
