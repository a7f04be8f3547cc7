#pragma once
// The bytes of a stream laid out on its timeline, between one producer
// thread and one consumer thread, with a capacity fixed at construction:
// the player's audio and user-data buffers. Every byte has an offset
// counted from construction or the last clear; the producer writes at any
// offset the consumer has not reached yet (so a late frame can still replace
// what filled its place), the consumer reads from its read offset up to the
// end written. A write is all or nothing except for the part the consumer
// has already passed, which is skipped. Nothing allocates after
// construction; a short lock guards every call.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace pavilion::transport {

class ByteRing {
 public:
  enum class Write {
    // Every byte not yet passed by the consumer is stored (at least one).
    Stored,
    // The consumer has passed every byte: nothing stored.
    Passed,
    // The end would lie more than the capacity beyond the read offset:
    // nothing stored.
    Full,
  };

  // `fill`: the byte that fills a hole when a write starts beyond the end
  // written so far.
  ByteRing(std::size_t capacity, std::uint8_t fill);

  // Producer: writes the bytes at offset `at`.
  Write write(std::uint64_t at, std::span<const std::uint8_t> bytes);

  // Consumer: copies up to out.size() bytes from the read offset, as far as
  // they are written, and moves past them; returns how many.
  std::size_t pop(std::span<std::uint8_t> out);
  // Consumer: like pop, but moves past out.size() bytes whether or not all
  // were written (time that played without data).
  std::size_t consume(std::span<std::uint8_t> out);
  // Consumer, or with the producer stopped: empties the ring; offsets start
  // at 0 again.
  void clear();

  std::uint64_t readOffset() const;
  std::size_t capacity() const { return capacity_; }

 private:
  std::size_t copyOut(std::span<std::uint8_t> out);

  mutable std::mutex mutex_;
  std::vector<std::uint8_t> bytes_;
  std::size_t capacity_;
  std::uint8_t fill_;
  std::uint64_t read_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace pavilion::transport
