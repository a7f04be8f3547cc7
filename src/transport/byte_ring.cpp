/*
 * Stores a stream in a circular array where an offset modulo the array size picks the slot, so
 * read_ and written_ grow steadily instead of wrapping. Producer and consumer share both offsets
 * under one mutex. consume can push read_ past written_, so write and copyOut each allow for that.
 */
#include "transport/byte_ring.h"

#include <algorithm>

namespace pavilion::transport {

// One slot at least keeps the modulo defined; with capacity_ 0, bytes past read_ still get Full.
ByteRing::ByteRing(std::size_t capacity, std::uint8_t fill)
    : bytes_(std::max<std::size_t>(capacity, 1)), capacity_(capacity), fill_(fill) {}

ByteRing::Write ByteRing::write(std::uint64_t at, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  const std::uint64_t end = at + bytes.size();
  // Returning here also keeps end - read_ below from wrapping around.
  if (end <= read_) return bytes.empty() ? Write::Stored : Write::Passed;
  if (end - read_ > capacity_) return Write::Full;
  const std::uint64_t begin = std::max(at, read_);
  const std::size_t size = bytes_.size();
  // With read_ 4 and written_ 6, three bytes at offset 10 first fill offsets 6 to 9, and written_
  // becomes 13.
  for (std::uint64_t offset = std::max(written_, read_); offset < begin; ++offset) bytes_[offset % size] = fill_;
  std::span<const std::uint8_t> rest = bytes.subspan(static_cast<std::size_t>(begin - at));
  std::uint64_t offset = begin;
  while (!rest.empty()) {
    const std::size_t slot = static_cast<std::size_t>(offset % size);
    const std::size_t chunk = std::min(rest.size(), size - slot);
    std::copy_n(rest.begin(), chunk, bytes_.begin() + static_cast<std::ptrdiff_t>(slot));
    rest = rest.subspan(chunk);
    offset += chunk;
  }
  // A late write inside the stored range must not pull the end back.
  written_ = std::max(written_, end);
  return Write::Stored;
}

// Expects the caller to hold mutex_, and leaves read_ for the caller to move.
std::size_t ByteRing::copyOut(std::span<std::uint8_t> out) {
  const std::uint64_t available = written_ > read_ ? written_ - read_ : 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(available, out.size()));
  const std::size_t size = bytes_.size();
  for (std::size_t done = 0; done < count;) {
    const std::size_t slot = static_cast<std::size_t>((read_ + done) % size);
    const std::size_t chunk = std::min(count - done, size - slot);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(slot), chunk, out.begin() + static_cast<std::ptrdiff_t>(done));
    done += chunk;
  }
  return count;
}

std::size_t ByteRing::pop(std::span<std::uint8_t> out) {
  std::lock_guard lock(mutex_);
  const std::size_t count = copyOut(out);
  read_ += count;
  return count;
}

std::size_t ByteRing::consume(std::span<std::uint8_t> out) {
  std::lock_guard lock(mutex_);
  const std::size_t count = copyOut(out);
  read_ += out.size();
  return count;
}

void ByteRing::clear() {
  std::lock_guard lock(mutex_);
  read_ = 0;
  written_ = 0;
}

std::uint64_t ByteRing::readOffset() const {
  std::lock_guard lock(mutex_);
  return read_;
}

}  // namespace pavilion::transport
