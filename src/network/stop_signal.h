#pragma once
// One stop request shared by a connection's tasks: set once, waited on in
// bounded slices so every task notices it within its slice.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pavilion::network {

// How long a socket loop waits for traffic before it looks at its stop
// signal again.
inline constexpr int kPollSliceMs = 100;
// The same for the ENet services of the rendezvous.
inline constexpr std::uint32_t kServiceSliceMs = 50;

class StopSignal {
 public:
  void request() {
    {
      std::lock_guard lock(mutex_);
      stopped_.store(true);
    }
    changed_.notify_all();
  }
  bool requested() const { return stopped_.load(); }
  // Sleeps up to `duration` or until stop is requested; true when it was.
  template <class Rep, class Period>
  bool wait_for(std::chrono::duration<Rep, Period> duration) {  // NOLINT(readability-identifier-naming): as std::condition_variable's
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, duration, [this] { return stopped_.load(); });
  }

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace pavilion::network
