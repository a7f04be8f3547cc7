#pragma once

#include <cstdint>
#include <vector>

namespace pavilion::engine {

// A fixed-capacity history of multi-channel frames: frame n (counted from the
// first insertion) lives in slot n mod capacity. Used with double and int.
//
// The first insertion into an empty buffer fills every slot with the first
// frame, so a young buffer reads as if it had always held that frame.
// Warnings go to the log; the two misuse errors are thrown as
// std::runtime_error.
template <typename T>
class RingBuffer {
 public:
  RingBuffer(int capacity, int dimension);

  // Appends n frames read from `source`, frame k starting at element
  // k * stride. Requires stride == dimension and n > 0.
  void insert(const T* source, int n, int stride);
  // The frame `offset` places back from the newest (0 = newest), or null when
  // the buffer is empty or the offset reaches past the capacity. A negative
  // offset is reported and used as its magnitude.
  const T* at(std::int64_t offset) const;
  T* at(std::int64_t offset);

  // Forgets the content; the next insertion fills the buffer again.
  void reset() {
    newest_ = -1;
    empty_ = true;
  }

  std::int64_t newest() const { return newest_; }
  int capacity() const { return capacity_; }
  int dimension() const { return dimension_; }
  bool empty() const { return empty_; }

 private:
  std::int64_t newest_ = -1;
  int capacity_;
  int dimension_;
  bool empty_ = true;
  std::vector<T> data_;
};

extern template class RingBuffer<double>;
extern template class RingBuffer<std::int32_t>;

}  // namespace pavilion::engine
