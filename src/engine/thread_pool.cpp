#include "engine/thread_pool.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "logging/log.h"

namespace pavilion::engine {

namespace {

// A task queued by value: the job owns it and deletes itself when released.
class TaskJob final : public ThreadPool::Job {
 public:
  explicit TaskJob(ThreadPool::Task task) : task_(std::move(task)) {}
  void run() override { task_(); }
  void release(bool) noexcept override { delete this; }

 private:
  ThreadPool::Task task_;
};

}  // namespace

ThreadPool::ThreadPool(std::size_t workers, std::function<void()> onFailure) : onFailure_(std::move(onFailure)) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.push_back(std::async(std::launch::async, [this] { work(); }));
}

ThreadPool::~ThreadPool() {
  PAV_LOG(Debug) << "ThreadPool::destructor started";
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wakeup_.notify_all();
  for (auto& worker : workers_) worker.wait();
  // What no worker ran (a failed pool, or a pool without workers) is
  // released unrun.
  boost::circular_buffer<Job*> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(jobs_);
  }
  releaseAll(left);
  PAV_LOG(Debug) << "ThreadPool::destructor completed";
}

void ThreadPool::enqueue(Job& job) {
  {
    std::unique_lock lock(mutex_);
    if (stop_) throw std::runtime_error("enqueue on stopped ThreadPool");
    if (!failed_) {
      if (jobs_.full()) jobs_.set_capacity(std::max<std::size_t>(jobs_.capacity() * 2, 16));
      jobs_.push_back(&job);
      lock.unlock();
      wakeup_.notify_one();
      return;
    }
  }
  // A failed pool runs nothing more; the job is released unrun (outside the
  // lock) instead of waiting in a queue for ever.
  job.release(false);
}

void ThreadPool::enqueue(Task task) {
  auto job = std::make_unique<TaskJob>(std::move(task));
  enqueue(*job);
  job.release();  // the job deletes itself when it is released
}

bool ThreadPool::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

std::exception_ptr ThreadPool::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void ThreadPool::releaseAll(boost::circular_buffer<Job*>& jobs) noexcept {
  for (Job* job : jobs) job->release(false);
  jobs.clear();
}

void ThreadPool::work() {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      wakeup_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (failed_ || jobs_.empty()) return;  // failed, or stopping with nothing left
      job = jobs_.front();
      jobs_.pop_front();
    }
    try {
      job->run();
      job->release(true);
    } catch (...) {
      job->release(false);
      bool first = false;
      boost::circular_buffer<Job*> abandoned;
      {
        std::lock_guard lock(mutex_);
        if (!failed_) {
          failure_ = std::current_exception();
          failed_ = true;
          first = true;
        }
        abandoned.swap(jobs_);
        jobs_.set_capacity(abandoned.capacity());
      }
      // The queued jobs will never run: release them now (outside the
      // lock), so that whoever waits for them learns it at once.
      releaseAll(abandoned);
      if (first && onFailure_) onFailure_();
      return;
    }
  }
}

}  // namespace pavilion::engine
