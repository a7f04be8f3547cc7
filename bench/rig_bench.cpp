// Cost of one rig evaluation plus reading every output channel, as a player
// does on every host frame, for a face-sized rig: 60 muscles turning 30
// joints and pushing 60 blend weights, the five constraints, a curve and
// functions over arrays.

#include <benchmark/benchmark.h>

#include "support/every_node_rig.h"
#include "support/rig_frames.h"

namespace {

// Argument: the output node selection (0 transforms and weights, 1 the
// muscles' own channels).
void evaluateAndReadChannels(benchmark::State& state) {
  pavilion::test::RigFrames frames(pavilion::test::everyNodeRigXml(60, 30), static_cast<int>(state.range(0)));
  int index = 0;
  for (auto _ : state) frames.frame(++index);
  benchmark::DoNotOptimize(frames.channels());
  state.counters["channels"] = static_cast<double>(frames.channels()) / static_cast<double>(state.iterations());
}
BENCHMARK(evaluateAndReadChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
