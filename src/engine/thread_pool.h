#pragma once

#include <boost/circular_buffer.hpp>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace pavilion::engine {

// A fixed set of worker threads that run queued jobs in the order they were
// queued. A job that throws ends the worker that ran it and marks the pool
// failed: a failed pool runs no further jobs and keeps the first failure for
// its owner to rethrow. The jobs still queued when it fails, and any queued
// later, are released without running, so every job is either run or
// released soon (a job that must not be forgotten undoes what it holds when
// released unrun). Destruction lets the workers finish the queue (unless the
// pool failed) and joins them.
class ThreadPool {
 public:
  // A unit of work that its owner keeps alive until it is released. The
  // engine queues one such job per filter step, so queuing allocates nothing.
  class Job {
   public:
    // The work; may throw.
    virtual void run() = 0;
    // Called exactly once per enqueue: after run returned (`ran` true), or
    // after it threw, or instead of it when the job is dropped (`ran` false).
    virtual void release(bool ran) noexcept = 0;

   protected:
    ~Job() = default;
  };

  using Task = std::function<void()>;

  // Starts `workers` threads; with 0 no job ever runs. `onFailure`, when
  // given, is called on the failing worker's thread once the pool has
  // failed, so that its owner learns of it without waiting for other news.
  explicit ThreadPool(std::size_t workers, std::function<void()> onFailure = {});
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  // Queues a job and wakes one worker; on a failed pool the job is released
  // without running. Throws std::runtime_error "enqueue on stopped
  // ThreadPool" once destruction has begun. Allocates only while the queue
  // grows beyond the longest it has been.
  void enqueue(Job& job);
  // Queues a task (wrapped in a job of its own, which allocates); a task
  // that is dropped is destroyed without running.
  void enqueue(Task task);

  bool failed() const;
  // The exception of the first job that threw; empty while not failed.
  std::exception_ptr failure() const;
  std::size_t size() const { return workers_.size(); }

 private:
  void work();
  // Releases every queued job unrun (called without the lock held, on jobs
  // already taken out of the queue).
  static void releaseAll(boost::circular_buffer<Job*>& jobs) noexcept;

  std::vector<std::future<void>> workers_;
  boost::circular_buffer<Job*> jobs_{64};
  mutable std::mutex mutex_;
  std::condition_variable wakeup_;
  bool stop_ = false;
  bool failed_ = false;
  std::exception_ptr failure_;
  std::function<void()> onFailure_;
};

}  // namespace pavilion::engine
