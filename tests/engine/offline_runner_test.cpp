// The offline runner refuses, at once and every time, a graph in which a
// filter can never be paced by the audio: one without any input connected
// (it would run without end) or one whose input lost its writer (it would
// never run). Building such a graph logs a warning.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "engine/offline_runner.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

using namespace std::chrono;

std::vector<float> noise(std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>((i * 7919) % 200) / 200.0f - 0.5f;
  return samples;
}

class OfflineRunner : public ::testing::Test {
 protected:
  TestTypes types_;
};

struct StalledGraph {
  const char* name;
  EngineConfig config;
  const char* reason;
};

void PrintTo(const StalledGraph& graph, std::ostream* out) { *out << graph.name; }

class StalledGraphs : public OfflineRunner, public ::testing::WithParamInterface<StalledGraph> {};

TEST_P(StalledGraphs, AreRefusedAtOnceWithTheFilterNamed) {
  CapturedLog log;
  auto engine = buildEngine(GetParam().config);
  ASSERT_TRUE(engine);
  // The engine builds, with a warning.
  EXPECT_NE(log.finish().find(GetParam().reason), std::string::npos);
  // Twice: the answer does not depend on timing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto begin = steady_clock::now();
    try {
      engine::runOffline(*engine, noise(16000), 16000, engine::OfflineOptions{seconds(3)});
      ADD_FAILURE() << "the run finished";
    } catch (const std::runtime_error& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("the graph cannot make progress: ", 0), 0u) << message;
      EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
    EXPECT_LT(steady_clock::now() - begin, seconds(1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StalledGraphs,
    ::testing::Values(
        StalledGraph{"FilterWithoutConnections", EngineConfig{{"rt_test_relay"}, {}},
                     "node 1 (rt_test_relay) has no input connected"},
        StalledGraph{"ChainFedByNothing",
                     EngineConfig{{"rt_test_collect", "rt_test_relay"}, {"2,out,1,in"}},
                     "node 2 (rt_test_relay) has no input connected"},
        StalledGraph{"WriterTakenByALaterConnection",
                     EngineConfig{{"rt_test_relay", "rt_test_collect"},
                                  {"0,resampled_audio,1,in", "1,out,2,in", "0,resampled_audio,2,in"}},
                     "input \"in\" of node 1 (rt_test_relay) has no writer"}),
    [](const ::testing::TestParamInfo<StalledGraph>& info) { return std::string(info.param.name); });

// An input connected with "desync" does not hold its filter back before
// its first frame, but is paced by the audio from then on: such a graph runs.
TEST_F(OfflineRunner, RunsAGraphWithADesyncInput) {
  auto engine = buildEngine(
      "<engine><filters><filter type=\"rt_test_relay\"/><filter type=\"rt_test_collect\"/></filters>"
      "<connections><connection desync=\"true\">0,resampled_audio,1,in</connection>"
      "<connection>1,out,2,in</connection></connections></engine>");
  ASSERT_TRUE(engine);
  engine::runOffline(*engine, noise(1600), 16000);
  // Zero frames may come first, while the relay has not yet seen audio.
  EXPECT_GE(dynamic_cast<Collector&>(*engine->configuredFilters()[1]).frames().size(), 10u);
}

}  // namespace
}  // namespace pavilion::test
