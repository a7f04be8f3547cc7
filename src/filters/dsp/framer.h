#pragma once

#include <cstdint>
#include <vector>

#include "engine/ring_buffer.h"

namespace pavilion::filters::dsp {

// Cuts overlapping analysis windows of W samples, S samples apart, out of a
// stream of audio pushed in pieces of any size, and removes each window's DC
// offset. When the exact hop is not a whole number of samples, every q-th
// window moves p extra samples (p may be negative) so that the windows keep
// the exact hop on average: at 22050 Hz a 10 ms hop of 220.5 samples gives
// S = 221, p = -1, q = 2, i.e. hops of 221 and 220 in turn.
class Framer {
 public:
  // hopRemainderMillionths: the exact hop minus S in millionths of a sample.
  // Throws std::invalid_argument when W or S is below 1 (a hop of 0 would cut
  // the same window for ever) or the history of W + 99 S samples exceeds int.
  Framer(int windowLength, int hopLength, std::int64_t hopRemainderMillionths);

  void push(const double* samples, int count);
  // Fills `window` with the oldest window not cut yet and returns true, or
  // returns false when its last sample has not arrived.
  bool cut(std::vector<double>& window);
  void reset();

  int windowLength() const { return windowLength_; }
  int hopLength() const { return hopLength_; }
  std::int64_t correction() const { return correction_; }  // p
  std::int64_t period() const { return period_; }          // q
  std::int64_t pushed() const { return pushed_; }
  std::int64_t next_start() const { return next_start_; }
  std::int64_t emitted() const { return emitted_; }

 private:
  int windowLength_;
  int hopLength_;
  std::int64_t correction_ = 0;
  std::int64_t period_ = 1;
  engine::RingBuffer<double> samples_;
  std::int64_t pushed_ = 0;
  std::int64_t next_start_ = 0;
  std::int64_t emitted_ = 0;
};

}  // namespace pavilion::filters::dsp
