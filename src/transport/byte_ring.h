#pragma once
// A byte queue between one producer thread and one consumer thread, with a
// capacity fixed at construction: the player's audio and user-data buffers.
// Pushes are all or nothing, so a frame or a sample is never split; a pushed
// chunk becomes visible to the consumer as a whole. Nothing allocates after
// construction.

#include <cstddef>
#include <cstdint>
#include <span>

#include <boost/lockfree/spsc_queue.hpp>

namespace pavilion::transport {

class ByteRing {
 public:
  explicit ByteRing(std::size_t capacity) : queue_(capacity > 0 ? capacity : 1), capacity_(capacity) {}

  // Producer: stores every byte, or nothing (false) when they do not all
  // fit.
  bool push(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > capacity_ || queue_.write_available() < bytes.size()) return false;
    queue_.push(bytes.data(), bytes.size());
    return true;
  }
  // Consumer: takes up to out.size() bytes from the front; returns how many.
  std::size_t pop(std::span<std::uint8_t> out) { return queue_.pop(out.data(), out.size()); }
  // Consumer: drops everything stored so far.
  void clear() {
    queue_.consume_all([](std::uint8_t) {});
  }

  std::size_t capacity() const { return capacity_; }

 private:
  boost::lockfree::spsc_queue<std::uint8_t> queue_;
  std::size_t capacity_;
};

}  // namespace pavilion::transport
