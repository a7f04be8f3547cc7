/*
 * Checks the order in which a thread pool runs its tasks, what its destructor waits for, and what
 * happens once a task throws. Most tests hold the single worker inside a task with a shared
 * future, so that later tasks are known to be queued before anything else happens. Opening that
 * gate lets the worker go on, and a promise set by a task or by the failure callback tells the
 * test when to look. The waits for tasks and failures that could hang have a limit of five
 * seconds.
 */
#include "engine/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pavilion::engine {
namespace {

using namespace std::chrono_literals;

TEST(ThreadPool, RunsTasksInQueueOrderOnOneWorker) {
  std::vector<int> order;
  std::promise<void> done;
  {
    // The inner block destroys the pool before `order` is read. The vector needs no lock, as a
    // single worker does all the writing.
    ThreadPool pool(1);
    for (int i = 0; i < 50; ++i) pool.enqueue([&order, i] { order.push_back(i); });
    pool.enqueue([&done] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  }
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, DestructionFinishesTheQueue) {
  std::atomic<int> ran{0};
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  {
    ThreadPool pool(1);
    // Occupies the only worker, so the ten increments are queued behind it when the gate opens and
    // the destructor starts.
    pool.enqueue([opened] { opened.wait(); });
    for (int i = 0; i < 10; ++i) pool.enqueue([&ran] { ++ran; });
    gate.set_value();
  }
  EXPECT_EQ(ran.load(), 10);
}

TEST(ThreadPool, WithoutWorkersNothingRuns) {
  bool ran = false;
  {
    // With no worker, enqueue still accepts the task, and the destructor returns without running
    // it.
    ThreadPool pool(0);
    EXPECT_EQ(pool.size(), 0u);
    pool.enqueue([&ran] { ran = true; });
  }
  EXPECT_FALSE(ran);
}

TEST(ThreadPool, AThrowingTaskFailsThePoolAndStopsFurtherTasks) {
  std::atomic<int> ran{0};
  std::atomic<int> reported{0};
  std::promise<void> failed;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  ThreadPool pool(1, [&] {
    // Setting a promise twice would throw, so only the first report sets it; the counter still
    // shows any further one.
    if (++reported == 1) failed.set_value();
  });
  pool.enqueue([opened] {
    opened.wait();
    throw std::runtime_error("step failed");
  });
  pool.enqueue([&ran] { ++ran; });
  // The gate is still closed, so the throwing task cannot have failed yet and the increment is
  // queued ahead of the failure.
  EXPECT_FALSE(pool.failed());
  gate.set_value();
  ASSERT_EQ(failed.get_future().wait_for(5s), std::future_status::ready);
  // The callback has run by now, and the failed state must already be visible.
  ASSERT_TRUE(pool.failed());
  try {
    std::rethrow_exception(pool.failure());
    FAIL() << "no exception stored";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "step failed");
  }
  pool.enqueue([&ran] { ++ran; });  // a failed pool still accepts, never runs
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(reported.load(), 1);
}

// Whoever waits for a queued task (the engine waits for a scheduled step
// to release its filter) must not wait for ever on a failed pool: the tasks
// it will never run are destroyed, those queued before the failure at once
// and those queued after it on arrival.
TEST(ThreadPool, AFailedPoolDestroysTheTasksItWillNeverRun) {
  std::promise<void> failed;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  ThreadPool pool(1, [&] { failed.set_value(); });
  // Each stored copy of a task's closure holds one reference, so the use count shows whether the
  // pool still keeps the task.
  auto token = std::make_shared<int>(0);
  pool.enqueue([opened] {
    opened.wait();
    throw std::runtime_error("step failed");
  });
  pool.enqueue([token] { ++*token; });
  // One reference here and one in the queued closure.
  EXPECT_EQ(token.use_count(), 2);
  gate.set_value();
  ASSERT_EQ(failed.get_future().wait_for(5s), std::future_status::ready);
  // Back to one as soon as the callback has reported, so the queue is emptied before the callback
  // runs.
  EXPECT_EQ(token.use_count(), 1);
  pool.enqueue([token] { ++*token; });
  // A task arriving late is destroyed before enqueue returns.
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(*token, 0);
}

TEST(ThreadPool, EnqueueDuringDestructionIsRefused) {
  std::promise<void> refused;
  std::future<void> result = refused.get_future();
  auto pool = std::make_unique<ThreadPool>(1);
  // Another thread resets the `unique_ptr`, so this thread must reach the pool through a separate
  // pointer.
  ThreadPool* raw = pool.get();
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Keeps the worker busy, so the destructor cannot finish and the pool stays alive while the loop
  // below calls enqueue on it.
  raw->enqueue([&started, released] {
    started.set_value();
    released.wait();
  });
  // Without this wait the destructor could start before the worker has taken the task.
  started.get_future().wait();
  std::thread destroyer([&pool] { pool.reset(); });
  // The destructor has set its stop flag once enqueue throws; retry until then.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  bool threw = false;
  while (!threw && std::chrono::steady_clock::now() < deadline) {
    try {
      // Accepted as long as the destructor has not set its flag; the empty tasks pile up behind
      // the held one.
      raw->enqueue([] {});
      std::this_thread::yield();
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "enqueue on stopped ThreadPool");
      threw = true;
    }
  }
  // Must follow the last use of `raw` and precede the join, since the destroyer waits for the held
  // worker.
  release.set_value();
  destroyer.join();
  EXPECT_TRUE(threw);
}

}  // namespace
}  // namespace pavilion::engine
