// The engine's log records: construction progress, its failures, stopping
// and failed steps, in the order they happen.
#include <gtest/gtest.h>

#include <future>

#include "support/engine_fixture.h"
#include "logging/log.h"

namespace pavilion::test {
namespace {

using namespace std::chrono_literals;

// Checks the text the engine logs while it is built, fails, stops and is destroyed. SetUp switches
// the log options on and then captures standard error; a test acts first, fetches the text once
// through captured(), and expectInOrder walks it from front to back. Records between the expected
// ones are ignored.
class EngineLog : public ::testing::Test {
 protected:
  void SetUp() override {
    logging::applyLogOptions(logging::LogOptions(true, false, logging::LogSeverityLevel::Debug, true, logging::LogSeverityLevel::Debug, false,
                               logging::LogSeverityLevel::Debug));
    ::testing::internal::CaptureStderr();
  }
  // The options outlive the fixture, so the defaults are put back for the tests that follow.
  void TearDown() override { logging::applyLogOptions(logging::LogOptions()); }

  // Fetching the text also ends the capture, so call this once per test, after the last action
  // whose records matter.
  static std::string captured() { return ::testing::internal::GetCapturedStderr(); }

  // Every text appears, in this order.
  static void expectInOrder(const std::string& log, const std::vector<std::string>& texts) {
    std::size_t at = 0;
    for (const auto& text : texts) {
      const std::size_t found = log.find(text, at);
      // A failed ASSERT leaves only this helper; the calling test carries on.
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << log;
      // The search resumes behind the match, so a text listed twice must occur twice, as
      // "Engine::stop() started" does in the last test.
      at = found + text.size();
    }
  }

  TestTypes types_;
};

TEST_F(EngineLog, ConstructionReportsEveryStep) {
  auto engine = buildEngine(EngineConfig{{"rt_test_relay"}, {"0,resampled_audio,1,in"}});
  const std::string log = captured();
  ASSERT_TRUE(engine);
  const std::string tag = "[DERIR::Engine] : ";
  expectInOrder(log, {tag + "Engine construction start.", tag + "Parsed Engine config.", tag + "Constructing Source.",
                        tag + "Source construction completed.", tag + "Adding filters.",
                        tag + "Loading filter 0 started.", tag + "Loading filter 0 completed.",
                        tag + "Finished adding filters.", tag + "Emitter construction start.",
                        tag + "Emitter construction complete.", tag + "Creating internal connections",
                        tag + "Finished creating internal connections.", tag + "Sorting filters.",
                        tag + "Finished sorting filters.", tag + "Engine construction complete."});
}

TEST_F(EngineLog, FailuresAreLoggedAsErrors) {
  EXPECT_FALSE(buildEngine(EngineConfig{{"rt_test_relay", "rt_nothing"}, {}}));
  EXPECT_FALSE(buildEngine(EngineConfig{{"rt_test_relay"}, {"1,out"}}));
  const std::string log = captured();
  // The log numbers filters from 0, so "filter 1" is the second one, rt_nothing. Both builds write
  // into one capture, the first build's record first.
  expectInOrder(log, {"Loading filter 1 failed.", "Could not construct engine, bad pin connection. Incorrect number of elements."});
  EXPECT_EQ(log.find("Loading filter 2"), std::string::npos) << "construction goes on after a failed filter";
}

TEST_F(EngineLog, StopAndFailedStepsAreLogged) {
  auto engine = buildEngine(EngineConfig{{"rt_test_throw"}, {"0,resampled_audio,1,in"}});
  ASSERT_TRUE(engine);
  engine->stop();
  std::promise<void> failed;
  engine->set_error_callback([&](const std::string&) { failed.set_value(); });
  engine->set_pool_size(1);
  engine->start();
  std::vector<float> audio(160, 0.5f);
  engine->push_audio(audio.data(), 160, nullptr);
  ASSERT_EQ(failed.get_future().wait_for(5s), std::future_status::ready);
  // The engine is destroyed before the text is fetched, so that the destructor's records are in
  // it.
  engine.reset();
  const std::string log = captured();
  EXPECT_NE(log.find("Exception raised in Engine : thrower failed"), std::string::npos) << log;
  // The first stop pair comes from the call before start, the second from the destructor. The
  // management future is expected only in the second, after a run.
  expectInOrder(log, {"Engine::stop() started", "Engine::stop() completed", "Engine::run()", "Engine::destructor started",
                               "Engine::stop() started", "Valid management future", "Engine::stop() completed",
                               "ThreadPool::destructor started", "ThreadPool::destructor completed",
                               "Engine::destructor completed"});
}

}  // namespace
}  // namespace pavilion::test
