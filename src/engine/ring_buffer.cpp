/*
 * Stores frames in a flat array used as a ring, with one running count, newest_, as the only
 * position. Writing advances the count and takes it modulo the capacity; reading subtracts an
 * offset from it in the same way. The empty_ flag decides whether an insertion must first fill all
 * slots and whether a read may return a frame.
 */
#include "engine/ring_buffer.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "logging/log.h"

namespace pavilion::engine {

template <typename T>
RingBuffer<T>::RingBuffer(int capacity, int dimension)
    : capacity_(std::max(capacity, 0)),
      dimension_(std::max(dimension, 0)),
      data_(static_cast<std::size_t>(capacity_) * static_cast<std::size_t>(dimension_)) {}

template <typename T>
void RingBuffer<T>::insert(const T* source, int n, int stride) {
  if (stride != dimension_)
    throw std::runtime_error("The dimensions of the inserted frame(s) do not match that of the ringbuffer.\n");
  if (n <= 0) throw std::runtime_error("The number of frames inserted must be positive.\n");
  // Leaving here avoids a modulo by zero below; empty_ stays true, so at() keeps returning null.
  if (capacity_ == 0) return;
  if (n > capacity_) {
    PAV_LOG(Warning) << "WARNING: ringbuffer is not large enough to hold " << n
                     << " data points. Part of the input will be lost";
  }
  if (empty_) {
    for (int slot = 0; slot < capacity_; ++slot)
      std::copy_n(source, dimension_, data_.begin() + static_cast<std::ptrdiff_t>(slot) * dimension_);
    // The fill is not counted, so the loop below still stores the first frame as number 0 in slot
    // 0.
    newest_ = -1;
    empty_ = false;
  }
  // Only the last `capacity` frames can survive; earlier ones are counted
  // but not copied.
  const int skipped = std::max(n - capacity_, 0);
  // With capacity 4 and 6 frames put into an empty buffer, skipped is 2 and newest_ goes from -1
  // to 1; frames 2 to 5 then land in slots 2, 3, 0 and 1.
  newest_ += skipped;
  for (int k = skipped; k < n; ++k) {
    ++newest_;
    const auto slot = static_cast<std::ptrdiff_t>(newest_ % capacity_);
    std::copy_n(source + static_cast<std::ptrdiff_t>(k) * stride, dimension_, data_.begin() + slot * dimension_);
  }
}

template <typename T>
const T* RingBuffer<T>::at(std::int64_t offset) const {
  if (offset < 0) {
    // Negating INT64_MIN would overflow, so the largest positive value stands in for it.
    const std::int64_t magnitude = offset == INT64_MIN ? INT64_MAX : -offset;
    PAV_LOG(Warning) << "Negative offset (" << offset << ") is not allowed. Using " << magnitude
                     << " instead.";
    offset = magnitude;
  }
  if (empty_ || offset > capacity_ - 1) return nullptr;
  // Adding the capacity keeps the dividend from going negative in a young buffer: with newest_ 0,
  // capacity 4 and offset 3 the slot is 1, which holds the filled-in first frame.
  const auto slot = static_cast<std::ptrdiff_t>((newest_ + capacity_ - offset) % capacity_);
  return data_.data() + slot * dimension_;
}

template <typename T>
T* RingBuffer<T>::at(std::int64_t offset) {
  return const_cast<T*>(static_cast<const RingBuffer<T>&>(*this).at(offset));
}

template class RingBuffer<double>;
template class RingBuffer<std::int32_t>;

}  // namespace pavilion::engine
