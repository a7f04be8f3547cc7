// Starting, stopping and the run loop of the engine.

#include <algorithm>
#include <exception>

#include "logging/log.h"
#include "engine/engine.h"
#include "engine/source.h"
#include "engine/thread_pool.h"

namespace pavilion::engine {

namespace {

// The engine whose run loop the calling thread is, if any.
thread_local const Engine* loop_thread_engine = nullptr;

}  // namespace

Engine::~Engine() {
  PAV_LOG(Debug) << "Engine::destructor started";
  stop();
  pool_.reset();
  {
    std::lock_guard lock(listenersMutex_);
    listeners_.clear();
  }
  for (const auto& node : nodes_) node->filter->setEngine(nullptr);
  // Destroyed from its own error callback: the loop's thread cannot wait
  // for itself; it touches nothing of the engine once the callback returns.
  if (loop_thread_engine == this && management_.joinable()) management_.detach();
  PAV_LOG(Debug) << "Engine::destructor completed";
}

bool Engine::refusedOnLoopThread(const char* operation) const {
  if (loop_thread_engine != this) return false;
  PAV_LOG(Error) << "Engine::" << operation
                 << "() refused on the engine's own run-loop thread (the error callback runs there): it would wait "
                    "for itself; call it from another thread";
  return true;
}

void Engine::set_error_callback(ErrorCallback callback) { error_callback_ = std::move(callback); }

void Engine::set_pool_size(std::size_t workers) {
  if (refusedOnLoopThread("set_pool_size")) return;
  std::lock_guard control(start_stop_mutex_);
  // A failed step wakes the run loop, which then reports it.
  auto pool = std::make_unique<ThreadPool>(workers, [this] { wake(); });
  {
    std::lock_guard lock(loop_mutex_);
    pool_.swap(pool);
  }
  // The old pool finishes its queue here, outside the loop lock: its last
  // steps wake the run loop.
  pool.reset();
}

int Engine::start() {
  if (running_.load() || refusedOnLoopThread("start")) return 2;
  std::lock_guard control(start_stop_mutex_);
  if (running_.load()) return 2;
  // A step handed to a pool with workers either runs to its end or, once
  // the pool has failed, is destroyed unrun, which releases its filter: wait
  // for it. Without workers it would never run, so its mark is dropped.
  const bool hasWorkers = pool_ && pool_->size() > 0;
  for (const auto& node : nodes_) {
    if (hasWorkers)
      node->filter->wait_until_idle();
    else
      node->filter->clearBusy();
    node->filter->reset();
  }
  {
    std::lock_guard lock(loop_mutex_);
    running_.store(true);
    loopAlive_ = true;
    scanned_ = wakeups_;
  }
  management_ = std::thread([this] { run(); });
  return 0;
}

void Engine::stop() {
  PAV_LOG(Debug) << "Engine::stop() started";
  if (loop_thread_engine == this) {
    // From the error callback: the loop ends as soon as the callback
    // returns. Waiting for it here, or for the start/stop lock that a host
    // thread may hold while it waits for this very thread, never ends.
    std::lock_guard lock(loop_mutex_);
    running_.store(false);
    PAV_LOG(Debug) << "Engine::stop() on the run-loop thread: the loop ends when the error callback returns";
    return;
  }
  std::lock_guard control(start_stop_mutex_);
  {
    std::lock_guard lock(loop_mutex_);
    running_.store(false);
    loop_wakeup_.notify_all();
  }
  if (management_.joinable()) {
    PAV_LOG(Debug) << "Valid management future";
    management_.join();
  }
  PAV_LOG(Debug) << "Engine::stop() completed";
}

void Engine::restart() { restart(context_.settings()); }

void Engine::restart(const StreamSettings& settings) {
  if (refusedOnLoopThread("restart")) return;
  const bool wasRunning = running_.load();
  if (wasRunning) stop();
  // Copied first: `settings` may be the engine's own.
  const StreamSettings next = settings;
  context_.setSettings(next);
  if (source_ != nullptr) source_->reconfigure(next);
  if (emitter_ != nullptr) {
    emitter_->pull_input_shapes();
    emitter_->propagate_dimensions();
  }
  if (wasRunning) start();
}

InputResult Engine::push_audio(const void* samples, unsigned int count, const void* userData) {
  if (source_ == nullptr) return InputResult::Dropped;
  if (!running_.load()) return InputResult::Stopped;
  return source_->push_input(samples, count, userData);
}

void Engine::wake() {
  std::lock_guard lock(loop_mutex_);
  ++wakeups_;
  loop_wakeup_.notify_one();
}

void Engine::addListener(const Filter& filter, Listener listener) {
  std::lock_guard lock(listenersMutex_);
  listeners_[&filter].push_back(std::move(listener));
}

void Engine::deliverEvent(const Filter& filter, const std::string& name, const std::string& value) {
  std::lock_guard lock(listenersMutex_);
  auto found = listeners_.find(&filter);
  if (found == listeners_.end()) return;
  for (const auto& listener : found->second) listener(name, value);
}

bool Engine::wait_until_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(loop_mutex_);
  const std::uint64_t target = wakeups_;
  idleChanged_.wait_for(lock, timeout, [&] { return !loopAlive_ || idleThrough_ >= target; });
  return loopAlive_ && idleThrough_ >= target;
}

bool Engine::graphSettled() const {
  if (source_ != nullptr && source_->is_ready()) return false;
  // Frames held on some inputs of a filter that waits for a frame on another
  // (inputs of different delays, such as the emitter's audio and motion) are
  // no work left: only a filter that can step with them is.
  return std::none_of(nodes_.begin(), nodes_.end(), [](const NodePtr& node) {
    Filter& filter = *node->filter;
    const bool holdsFrames = std::any_of(filter.inputs().begin(), filter.inputs().end(),
                                          [](const PinPtr& pin) { return pin->reader()->queued() > 0; });
    return filter.busy() || (holdsFrames && filter.is_ready());
  });
}

void Engine::scheduleReadyFilters() {
  if (!pool_) return;
  for (const auto& node : nodes_) {
    Filter* filter = node->filter.get();
    if (!filter->is_ready()) continue;
    filter->mark_busy();
    try {
      pool_->enqueue(filter->stepJob());
    } catch (...) {
      filter->clearBusy();
      throw;
    }
  }
}

void Engine::run() {
  loop_thread_engine = this;
  PAV_LOG(Debug) << "Engine::run()";
  std::unique_lock lock(loop_mutex_);
  std::string failure;
  bool knownFailure = true;
  try {
    while (running_.load()) {
      loop_wakeup_.wait(lock, [this] { return !running_.load() || wakeups_ != scanned_; });
      if (!running_.load()) break;
      scanned_ = wakeups_;
      if (pool_ && pool_->failed()) {
        running_.store(false);
        std::rethrow_exception(pool_->failure());
      }
      if (graphSettled()) {
        idleThrough_ = scanned_;
        idleChanged_.notify_all();
      }
      scheduleReadyFilters();
    }
    PAV_LOG(Debug) << "Engine::run loop exit";
    loopAlive_ = false;
    idleChanged_.notify_all();
    return;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    knownFailure = false;
  }
  loopAlive_ = false;
  idleChanged_.notify_all();
  // The callback runs without the loop lock so that it may use the engine,
  // and from a copy, since it may destroy the engine: nothing after it
  // touches the engine.
  lock.unlock();
  const ErrorCallback callback = error_callback_;
  if (knownFailure) {
    if (callback) callback(failure);
    PAV_LOG(Error) << "Exception raised in Engine : " << failure;
  } else {
    if (callback) callback("Unkown exception");
    PAV_LOG(Error) << "Unknown exception raised in Engine : ";
  }
}

}  // namespace pavilion::engine
