// Cost of the resource layer's per-load work: scrambling attribute values,
// loading a scrambled XML entry from an archive, and packing an archive.

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <string>

#include "resources/archive_packer.h"
#include "resources/attribute_scrambler.h"
#include "resources/resource_archive.h"
#include "resources/resource_path.h"

namespace {

// A rig-like document: `nodes` elements with a few attributes each.
std::string rigText(int nodes) {
  // A node takes about 70 bytes and brings four attribute values, so 100 nodes give some 7 KB of
  // text and, with the root's name, 401 values.
  std::string text = "<rig name='face'>";
  for (int i = 0; i < nodes; ++i) {
    text += "<node name='node_" + std::to_string(i) +
            "' weight='0.125000' min='-1.000000' max='1.000000'/>";
  }
  return text + "</rig>";
}

void scrambleValue(benchmark::State& state) {
  const std::string value(static_cast<std::size_t>(state.range(0)), 'v');
  for (auto _ : state) {
    std::string scrambled = pavilion::resources::scrambleText(value);
    benchmark::DoNotOptimize(pavilion::resources::unscrambleText(scrambled));
  }
  // The length is counted once although each iteration scrambles and unscrambles the value, so the
  // reported rate is that of the round trip.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(scrambleValue)->Arg(8)->Arg(64)->Arg(4096);

void loadScrambledEntry(benchmark::State& state) {
  // Packed once, ahead of the timed loop, so the iterations measure loading without packing.
  auto archive = std::make_shared<pavilion::resources::ResourceArchive>(
      pavilion::resources::packEntries({{"face.ctr", rigText(static_cast<int>(state.range(0)))}}));
  pavilion::resources::ResourcePath path("face.ctr", archive);
  for (auto _ : state) {
    // A fresh document for each load; its construction and destruction are part of the measured
    // time.
    tinyxml2::XMLDocument document;
    benchmark::DoNotOptimize(path.loadXml(document, 33));
  }
}
BENCHMARK(loadScrambledEntry)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

void packArchive(benchmark::State& state) {
  // The second entry stays at 65536 bytes whatever the argument, so the 100 and 2000 node runs
  // differ in the rig entry alone.
  const std::map<std::string, std::string> entries = {
      {"face.ctr", rigText(static_cast<int>(state.range(0)))},
      {"model.bin", std::string(1 << 16, 'b')}};
  for (auto _ : state) benchmark::DoNotOptimize(pavilion::resources::packEntries(entries));
}
BENCHMARK(packArchive)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
