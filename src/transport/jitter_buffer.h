#pragma once
// A player's jitter buffer: the clock that decides when what has arrived
// plays. The intake adds the time each packet covers (received); the host's
// advances ask for steps (requested) and play what has arrived (played).
//
//   JitterBuffer jitter(100.0, 200.0);   // 100 ms deep, starved after 200 ms
//   jitter.add_received(10.0);           // intake thread, per frame
//   switch (jitter.advance(16.667)) {    // advancing thread
//     case JitterBuffer::Step::Buffering: ...  // silence, nothing moves
//     case JitterBuffer::Step::Starved: ...    // start over
//     case JitterBuffer::Step::Playing: ...    // hand the step out
//   }
//
// Playback starts once more than the depth has arrived beyond what was
// played. While playing, a step plays as much of itself as has arrived;
// once the steps asked for run more than the starvation time ahead of what
// could be played, the buffer is starved and the player starts over.
//
// Threads: add_received on the intake thread, everything else on the
// advancing thread; received_ms may be read from either.

#include <atomic>

namespace pavilion::transport {

class JitterBuffer {
 public:
  enum class Step { Buffering, Playing, Starved };

  JitterBuffer(double depth_ms, double starvation_ms) : depth_ms_(depth_ms), starvation_ms_(starvation_ms) {}

  void add_received(double ms) { received_ms_.store(received_ms_.load() + ms); }
  // One host step (at least 0 ms). Playing moves the clock on; Buffering
  // and Starved leave it (the caller resets on Starved).
  Step advance(double step_ms);
  // Empty, buffering again.
  void reset();

  double depth_ms() const { return depth_ms_; }
  bool started() const { return started_; }
  double received_ms() const { return received_ms_.load(); }
  double played_ms() const { return played_ms_; }
  double requested_ms() const { return requested_ms_; }

 private:
  double depth_ms_;
  double starvation_ms_;
  std::atomic<double> received_ms_{0.0};
  bool started_ = false;
  double played_ms_ = 0.0;
  double requested_ms_ = 0.0;
};

}  // namespace pavilion::transport
