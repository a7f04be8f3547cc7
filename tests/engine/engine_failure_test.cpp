// A failing filter step and what the engine must still do afterwards: start
// again without waiting for steps that will never run, and let its error
// callback stop, restart or destroy it without waiting on itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/engine_fixture.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

using namespace std::chrono_literals;
using engine::Engine;

constexpr auto kPatience = 5s;

// A filter without inputs that the run loop schedules once each time it is
// armed.
class Armed : public engine::Filter {
 public:
  Armed() { setTypeWord("rt_test_armed"); }
  void arm() { armed_.store(true); }
  bool is_ready() override { return !busy() && armed_.exchange(false); }
  void process_frame() override {
    started_.store(true);
    work();
    ++steps;
  }
  void drop_frame() override { process_frame(); }
  bool started() const { return started_.load(); }
  std::atomic<int> steps{0};

 protected:
  virtual void work() {}

 private:
  std::atomic<bool> armed_{false};
  std::atomic<bool> started_{false};
};

// Sleeps in its step, then throws. The sleep leaves a loaded machine time
// to queue the next step behind it.
class SlowThrower : public Armed {
 protected:
  void work() override {
    std::this_thread::sleep_for(1s);
    throw std::runtime_error("slow thrower failed");
  }
};

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class EngineFailure : public ::testing::Test {
 protected:
  EngineFailure() {
    types_.add<Armed>("rt_test_armed");
    types_.add<SlowThrower>("rt_test_slow_thrower");
  }

  // source -> a filter that throws from every step, running on one worker.
  static std::unique_ptr<engine::Engine> throwingEngine() {
    auto engine = buildEngine(EngineConfig{{"rt_test_throw"}, {"0,resampled_audio,1,in"}});
    if (!engine) throw std::runtime_error("engine not built");
    engine->set_pool_size(1);
    return engine;
  }

  static void pushFrame(engine::Engine& engine) {
    const std::vector<float> frame(160, 0.25f);
    engine.push_audio(frame.data(), static_cast<unsigned int>(frame.size()), nullptr);
  }

  // Waits a bounded time for the error callback to return. When it does
  // not, the engine is waiting on itself: it is leaked, since destroying it
  // would wait too.
  static bool callbackReturned(std::future<void> returned, std::unique_ptr<engine::Engine>& engine) {
    if (returned.wait_for(kPatience) == std::future_status::ready) return true;
    ADD_FAILURE() << "the error callback did not return";
    static_cast<void>(engine.release());
    return false;
  }

  // Starts the engine on another thread and waits a bounded time; a start
  // that hangs fails the test, and `unstick` lets it finish afterwards so
  // that the test can end.
  static void expectStartReturns(engine::Engine& engine, const std::function<void()>& unstick) {
    auto started = std::async(std::launch::async, [&engine] { return engine.start(); });
    if (started.wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "start() did not return";
      unstick();
    }
    EXPECT_EQ(started.get(), 0);
  }

  TestTypes types_;
};

TEST_F(EngineFailure, StartDoesNotWaitForStepsQueuedBehindAStepThatThrewAfterStop) {
  auto engine = buildEngine(EngineConfig{{"rt_test_slow_thrower", "rt_test_armed"}, {}});
  ASSERT_TRUE(engine);
  auto& thrower = dynamic_cast<SlowThrower&>(*engine->configuredFilters()[0]);
  auto& queued = dynamic_cast<Armed&>(*engine->configuredFilters()[1]);
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  // Both steps go to the single worker: the thrower's first, the other
  // waits behind it.
  thrower.arm();
  queued.arm();
  engine->wake();
  ASSERT_TRUE(eventually([&] { return thrower.started(); }));
  // The run loop marks the second step busy once it has queued it.
  ASSERT_TRUE(eventually([&] { return queued.busy(); }));
  engine->stop();  // the thrower is still sleeping
  expectStartReturns(*engine, [&] { queued.clearBusy(); });
  EXPECT_FALSE(queued.busy());
  EXPECT_EQ(queued.steps.load(), 0);
  engine->stop();

  // A new pool runs the filter that was left behind.
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  queued.arm();
  engine->wake();
  EXPECT_TRUE(eventually([&] { return queued.steps.load() == 1; }));
  engine->stop();
}

TEST_F(EngineFailure, TheErrorCallbackMayStopTheEngine) {
  auto engine = throwingEngine();
  std::promise<void> returned;
  engine->set_error_callback([&](const std::string&) {
    engine->stop();
    returned.set_value();
  });
  ASSERT_EQ(engine->start(), 0);
  pushFrame(*engine);
  if (!callbackReturned(returned.get_future(), engine)) return;
  EXPECT_FALSE(engine->running());
  // The host's own stop and a later start work as usual.
  engine->stop();
  engine->set_error_callback({});
  EXPECT_EQ(engine->start(), 0);
  engine->stop();
}

TEST_F(EngineFailure, TheErrorCallbackCannotRestartTheEngineAndSaysWhy) {
  auto engine = throwingEngine();
  std::promise<void> returned;
  int answer = -1;
  engine->set_error_callback([&](const std::string&) {
    engine->restart();
    answer = engine->start();
    engine->set_pool_size(1);
    returned.set_value();
  });
  CapturedLog log;
  ASSERT_EQ(engine->start(), 0);
  pushFrame(*engine);
  if (!callbackReturned(returned.get_future(), engine)) return;
  engine->stop();
  const std::string text = log.finish();
  EXPECT_EQ(answer, 2);
  for (const char* operation : {"restart", "start", "set_pool_size"})
    EXPECT_NE(text.find(std::string("Engine::") + operation + "() refused on the engine's own run-loop thread"),
              std::string::npos)
        << operation << " in:\n" << text;
  // From the host's thread, a new pool and a restart work.
  engine->set_error_callback({});
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  engine->restart();
  EXPECT_TRUE(engine->running());
  engine->stop();
}

TEST_F(EngineFailure, TheErrorCallbackMayDestroyTheEngine) {
  auto engine = throwingEngine();
  std::promise<void> returned;
  std::string message;
  engine->set_error_callback([&](const std::string& text) {
    message = text;
    engine.reset();
    returned.set_value();
  });
  ASSERT_EQ(engine->start(), 0);
  pushFrame(*engine);
  std::future<void> done = returned.get_future();
  ASSERT_EQ(done.wait_for(kPatience), std::future_status::ready) << "destroying the engine waited on itself";
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(message, "thrower failed");
}

}  // namespace
}  // namespace pavilion::test
