// Running engines: start and stop, audio in, the pool and its failures,
// listeners and destruction while running.
#include <gtest/gtest.h>

#include <future>
#include <numeric>

#include "support/engine_fixture.h"
#include "engine/source.h"

namespace pavilion::test {
namespace {

using namespace std::chrono_literals;
using engine::Engine;

// Runs engines on real threads, mostly with the source feeding one filter that collects or throws.
// A test sets the pool size, starts the engine, pushes frames and waits until it is idle before
// reading what was collected, because the steps run on other threads. Audio counts only while the
// engine runs; a push at other times returns Stopped and is lost. After a failed step or a pool
// without workers, a new pool is set before the next start.
constexpr std::size_t kFrame = 160;  // 10 ms at the default 16000 Hz float input

// Consecutive values make a lost, repeated or shifted sample visible: ramp(160, 3) runs from 3 to
// 162.
std::vector<float> ramp(std::size_t count, float start) {
  std::vector<float> values(count);
  std::iota(values.begin(), values.end(), start);
  return values;
}

class EngineRun : public ::testing::Test {
 protected:
  // source → collector
  std::unique_ptr<engine::Engine> collectingEngine(const std::string& type = "rt_test_collect") {
    auto engine = buildEngine(EngineConfig{{type}, {"0,resampled_audio,1,in"}});
    // Throws because the ASSERT macros work only in functions returning void.
    if (!engine) throw std::runtime_error("engine not built");
    return engine;
  }

  // The cast throws if the first filter is not a Collector, as with rt_test_throw. The reference
  // lasts only as long as the engine.
  Collector& collector(engine::Engine& engine) { return dynamic_cast<Collector&>(*engine.configuredFilters()[0]); }

  engine::InputResult push(engine::Engine& engine, const std::vector<float>& samples) {
    return engine.push_audio(samples.data(), static_cast<unsigned int>(samples.size()), nullptr);
  }

  TestTypes types_;
};

TEST_F(EngineRun, StartTwiceGivesZeroThenTwoAndStopBeforeStartIsHarmless) {
  auto engine = collectingEngine();
  engine->stop();
  EXPECT_FALSE(engine->running());
  engine->set_pool_size(1);
  EXPECT_EQ(engine->start(), 0);
  // A second start answers 2 and leaves the running engine as it is.
  EXPECT_EQ(engine->start(), 2);
  EXPECT_TRUE(engine->running());
  engine->stop();
  engine->stop();
  EXPECT_FALSE(engine->running());
  EXPECT_EQ(engine->start(), 0);
}

TEST_F(EngineRun, FramesArriveInOrderAndUnchanged) {
  auto engine = collectingEngine();
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  std::vector<std::vector<float>> sent;
  for (int i = 0; i < 20; ++i) {
    // Starts 1000 apart keep the frames from sharing values: the first holds 0 to 159, the second
    // 1000 to 1159, the last 19000 to 19159.
    sent.push_back(ramp(kFrame, static_cast<float>(i * 1000)));
    push(*engine, sent.back());
  }
  ASSERT_TRUE(engine->wait_until_idle(5s));
  EXPECT_EQ(collector(*engine).frames(), sent);
}

TEST_F(EngineRun, AudioPushedWhileStoppedIsDiscarded) {
  auto engine = collectingEngine();
  engine->set_pool_size(1);
  EXPECT_EQ(push(*engine, ramp(kFrame, 0)), engine::InputResult::Stopped);
  ASSERT_EQ(engine->start(), 0);
  ASSERT_TRUE(engine->wait_until_idle(5s));
  // Empty after a start and a settled graph: the earlier push was dropped, not kept for later.
  EXPECT_TRUE(collector(*engine).frames().empty());
  engine->stop();
  EXPECT_EQ(push(*engine, ramp(kFrame, 0)), engine::InputResult::Stopped);
  engine->start();
  ASSERT_TRUE(engine->wait_until_idle(5s));
  EXPECT_TRUE(collector(*engine).frames().empty());
  EXPECT_EQ(push(*engine, ramp(kFrame, 7)), engine::InputResult::Stored);
  ASSERT_TRUE(engine->wait_until_idle(5s));
  EXPECT_EQ(collector(*engine).frames().size(), 1u);
}

TEST_F(EngineRun, WithoutWorkersStepsStayScheduledUntilANewPoolRunsThem) {
  auto engine = collectingEngine();
  engine->set_pool_size(0);
  ASSERT_EQ(engine->start(), 0);
  push(*engine, ramp(kFrame, 0));
  // Nothing can run, so the graph never settles; the source stays busy.
  EXPECT_FALSE(engine->wait_until_idle(200ms));
  EXPECT_TRUE(engine->source()->busy());
  engine->stop();
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);  // must not wait for the step that never ran
  // Starts at 3 to differ from the frame pushed before the stop. Finding just this one frame below
  // shows that the old one did not survive into the new run.
  push(*engine, ramp(kFrame, 3));
  ASSERT_TRUE(engine->wait_until_idle(5s));
  ASSERT_EQ(collector(*engine).frames().size(), 1u);
  EXPECT_EQ(collector(*engine).frames()[0], ramp(kFrame, 3));
}

TEST_F(EngineRun, AThrowingFilterReachesTheErrorCallbackOnceAndANewPoolRecovers) {
  auto engine = collectingEngine("rt_test_throw");
  auto& thrower = dynamic_cast<Thrower&>(*engine->configuredFilters()[0]);
  std::mutex mutex;
  std::vector<std::string> errors;
  std::promise<void> first;
  engine->set_error_callback([&](const std::string& message) {
    // The callback runs on another thread than the test, so the list is locked on both sides.
    std::lock_guard lock(mutex);
    errors.push_back(message);
    // A promise can be set only once; a second set_value would throw inside the callback.
    if (errors.size() == 1) first.set_value();
  });
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  push(*engine, ramp(kFrame, 0));
  ASSERT_EQ(first.get_future().wait_for(5s), std::future_status::ready);
  // Later audio is discarded: the loop has ended and marked the engine
  // stopped.
  EXPECT_EQ(push(*engine, ramp(kFrame, 0)), engine::InputResult::Stopped);
  engine->stop();
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(errors, (std::vector<std::string>{"thrower failed"}));
  }
  // Two frames were pushed but only one step ran, since the second push was refused.
  EXPECT_EQ(thrower.steps.load(), 1);
  EXPECT_FALSE(engine->wait_until_idle(10ms));

  // A new pool runs the filter again (the failed step does not keep it busy).
  std::promise<void> second;
  // The first promise is already used up, so the second failure needs its own promise and
  // callback, set before the engine starts again.
  engine->set_error_callback([&](const std::string&) { second.set_value(); });
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  push(*engine, ramp(kFrame, 0));
  ASSERT_EQ(second.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(thrower.steps.load(), 2);
  engine->stop();
}

TEST_F(EngineRun, RestartKeepsTheRunningState) {
  auto engine = collectingEngine();
  engine->set_pool_size(1);
  // Restarting a stopped engine must not start it; the restart further down must leave a running
  // one running.
  engine->restart();
  EXPECT_FALSE(engine->running());
  ASSERT_EQ(engine->start(), 0);
  engine::StreamSettings settings = engine->settings();
  settings.inputSampleRate = 48000;
  engine->restart(settings);
  EXPECT_TRUE(engine->running());
  // 10 ms at 48000 Hz is 480 samples, against 160 at the default rate, so the new settings reached
  // the source.
  EXPECT_EQ(engine->source()->inputFrame(), 480u);
  engine->stop();
}

TEST_F(EngineRun, ListenersReceiveTheEventsOfTheirFilter) {
  auto engine = collectingEngine();
  engine::Filter& filter = *engine->configuredFilters()[0];
  std::vector<std::string> heard;
  // The list needs no lock or wait: both events are raised on this thread, and the listener has to
  // be called before raise_event returns.
  engine->addListener(filter, [&](const std::string& name, const std::string& value) { heard.push_back(name + "=" + value); });
  filter.raise_event("blink", "1");
  engine->source()->raise_event("other", "2");
  EXPECT_EQ(heard, (std::vector<std::string>{"blink=1"}));
}

TEST_F(EngineRun, DestroyingARunningEngineFinishesItsQueuedSteps) {
  auto engine = buildEngine(EngineConfig{{"rt_test_relay", "rt_test_relay", "rt_test_collect"},
                                          {"0,resampled_audio,1,in", "1,out,2,in", "2,out,3,in"}});
  ASSERT_TRUE(engine);
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  // There is no wait for idle after these pushes, so steps may still be queued or running when the
  // engine is destroyed.
  for (int i = 0; i < 25; ++i) push(*engine, ramp(kFrame, static_cast<float>(i)));
  engine.reset();  // must return: stop, wait for the loop, drain the pool
  SUCCEED();
}

}  // namespace
}  // namespace pavilion::test
