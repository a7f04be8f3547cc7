#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <vector>

namespace pavilion::realtime {

// A fixed set of worker threads that run queued tasks in the order they were
// queued. A task that throws ends the worker that ran it and marks the pool
// failed: a failed pool runs no further tasks and keeps the first failure for
// its owner to rethrow. The tasks still queued when it fails, and any queued
// later, are destroyed without running, so every task is either run or
// destroyed soon (a task that must not be forgotten releases what it holds
// in its destructor). Destruction lets the workers finish the queue (unless
// the pool failed) and joins them.
class ThreadPool {
 public:
  using Task = std::function<void()>;

  // Starts `workers` threads; with 0 no task ever runs. `on_failure`, when
  // given, is called on the failing worker's thread once the pool has
  // failed, so that its owner learns of it without waiting for other news.
  explicit ThreadPool(std::size_t workers, std::function<void()> on_failure = {});
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  // Queues a task and wakes one worker; on a failed pool the task is
  // destroyed without running. Throws std::runtime_error
  // "enqueue on stopped ThreadPool" once destruction has begun.
  void enqueue(Task task);

  bool failed() const;
  // The exception of the first task that threw; empty while not failed.
  std::exception_ptr failure() const;
  std::size_t size() const { return workers_.size(); }

 private:
  void work();

  std::vector<std::future<void>> workers_;
  std::queue<Task> tasks_;
  mutable std::mutex mutex_;
  std::condition_variable wakeup_;
  bool stop_ = false;
  bool failed_ = false;
  std::exception_ptr failure_;
  std::function<void()> on_failure_;
};

}  // namespace pavilion::realtime
