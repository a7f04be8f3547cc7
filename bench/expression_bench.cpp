// The expression generator's step with 40 driven muscles: one 10 ms frame of
// energy and pitch in, one motion frame out, planning a new expression
// whenever the last has played out. Arguments: the shortest and longest
// plateau in frames (5..40: planning is frequent; 1..1: nearly every
// transition is as short as the muscles allow, so planning dominates).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/expression_character.h"
#include "support/face_rig.h"

namespace {

using pavilion::engine::FloatPin;
using pavilion::engine::Pin;

// Builds a synthetic rig and expression library, has ExpressionCharacter make a generator from
// them, and times its step(). Two feed pins are connected to the energy and pitch inputs and
// filled in batches with the clock paused. A countdown triggers the next batch after 4096 steps,
// which keeps pauses rare.
constexpr int kMuscles = 40;
constexpr int kBatch = 4096;

// Writes six expressions for each of the two levels, each setting all muscles. The list must hold
// at least kMuscles names.
std::string library(const std::vector<std::string>& muscles) {
  std::string xml = R"(<lib pavilion_version="51"><expression_group name="busy">)";
  for (const char* level : {"high", "low"}) {
    xml += std::string("<expression_group name=\"") + level + "\">";
    for (int e = 0; e < 6; ++e) {
      std::string names;
      std::string values;
      for (int j = 0; j < kMuscles; ++j) {
        names += (j ? "," : "") + muscles[static_cast<std::size_t>(j)];
        // Values run from 0.1 to 0.82 in steps of 0.08. For j = 2, e = 1: 27 % 10 = 7, giving
        // 0.66. A given muscle gets a different value in each of the six expressions of a level.
        values += (j ? "," : "") + std::to_string(0.1 + 0.8 * ((j * 7 + e * 13) % 10) / 10.0);
      }
      xml += "<expression name=\"" + std::string(level) + std::to_string(e) + "\" muscles=\"" + names +
             "\" coordinates=\"" + values + "\"/>";
    }
    xml += "</expression_group>";
  }
  return xml + "</expression_group></lib>";
}

void bmExpressionStep40Muscles(benchmark::State& state) {
  const auto muscles = pavilion::test::numberedNames("e", kMuscles);
  pavilion::test::ExpressionCharacter character(
      {}, {{"face.ctr", pavilion::test::faceRigXml(muscles, 4)}, {"face.exp", library(muscles)}});
  auto generator = character.generator(R"(<rt_exp_gen pavilion_version="51" min_plateau_frames=")" +
                                       std::to_string(state.range(0)) + R"(" max_plateau_frames=")" +
                                       std::to_string(state.range(1)) + R"("/>)");
  // A generator with fewer muscles would still run but would time less work than the benchmark's
  // name says.
  if (generator == nullptr || generator->muscles().size() != kMuscles) {
    state.SkipWithError("the generator was not built with 40 muscles");
    return;
  }
  // Filled in the order energy, pitch; refill depends on these positions.
  std::vector<std::shared_ptr<pavilion::engine::Pin>> feeds;
  for (const char* name : {"energy", "pitch"}) {
    auto input = generator->input_pin(name).lock();
    input->reader()->setSynchronised(true);
    auto feed = std::make_shared<pavilion::engine::FloatPin>("feed", pavilion::engine::Pin::Output);
    feed->connect(*input);
    feeds.push_back(feed);
  }
  const auto refill = [&] {
    for (int i = 0; i < kBatch; ++i) {
      // Energy cycles through 23 values from 1.0 to 7.6 and pitch through 57 from 100 to 156, so a
      // pair repeats only after 23 * 57 = 1311 frames.
      feeds[0]->write(std::make_unique<pavilion::engine::Frame>(std::vector<float>{1.0f + (i % 23) * 0.3f}));
      feeds[1]->write(std::make_unique<pavilion::engine::Frame>(std::vector<float>{100.0f + (i % 57)}));
    }
  };
  // Zero makes the first iteration fill the pins.
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      refill();
      left = kBatch;
      state.ResumeTiming();
    }
    generator->step();
    --left;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bmExpressionStep40Muscles)->Args({5, 40})->Args({1, 1});

}  // namespace
