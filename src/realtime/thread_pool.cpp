#include "realtime/thread_pool.h"

#include <memory>
#include <stdexcept>

#include "logging/log.h"

namespace pavilion::realtime {

ThreadPool::ThreadPool(std::size_t workers, std::function<void()> on_failure) : on_failure_(std::move(on_failure)) {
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
  PAV_LOG(Debug) << "ThreadPool::destructor completed";
}

void ThreadPool::enqueue(Task task) {
  auto held = std::make_shared<Task>(std::move(task));
  {
    std::lock_guard lock(mutex_);
    if (stop_) throw std::runtime_error("enqueue on stopped ThreadPool");
    // A failed pool runs nothing more; the task is destroyed unrun (after
    // the lock is released) instead of waiting in a queue for ever.
    if (failed_) return;
    tasks_.push([held] { (*held)(); });
  }
  wakeup_.notify_one();
}

bool ThreadPool::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

std::exception_ptr ThreadPool::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void ThreadPool::work() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wakeup_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
      if (failed_ || tasks_.empty()) return;  // failed, or stopping with nothing left
      task = std::move(tasks_.front());
      tasks_.pop();
    }
    try {
      task();
    } catch (...) {
      bool first = false;
      std::queue<Task> abandoned;
      {
        std::lock_guard lock(mutex_);
        if (!failed_) {
          failure_ = std::current_exception();
          failed_ = true;
          first = true;
        }
        abandoned.swap(tasks_);
      }
      // The queued tasks will never run: destroy them now (outside the
      // lock), so that whoever waits for them learns it at once.
      abandoned = {};
      if (first && on_failure_) on_failure_();
      return;
    }
  }
}

}  // namespace pavilion::realtime
