#pragma once
// A player's jitter buffer: the clock that decides when what has arrived
// plays. The intake adds the time each packet covers (received); the host's
// advances ask for steps (requested) and play what has arrived (played).
//
//   JitterBuffer jitter(100.0, 200.0);   // 100 ms deep, starved after 200 ms
//   jitter.addReceived(10.0);           // intake thread, per frame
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
// Threads: addReceived on the intake thread, everything else on the
// advancing thread; receivedMs may be read from either.

#include <atomic>

namespace pavilion::transport {

class JitterBuffer {
 public:
  enum class Step { Buffering, Playing, Starved };

  JitterBuffer(double depthMs, double starvationMs) : depthMs_(depthMs), starvationMs_(starvationMs) {}

  void addReceived(double ms) { receivedMs_.store(receivedMs_.load() + ms); }
  // One host step (at least 0 ms). Playing moves the clock on; Buffering
  // and Starved leave it (the caller resets on Starved).
  Step advance(double stepMs);
  // Empty, buffering again.
  void reset();

  double depthMs() const { return depthMs_; }
  bool started() const { return started_; }
  double receivedMs() const { return receivedMs_.load(); }
  double playedMs() const { return playedMs_; }
  double requestedMs() const { return requestedMs_; }

 private:
  double depthMs_;
  double starvationMs_;
  std::atomic<double> receivedMs_{0.0};
  bool started_ = false;
  double playedMs_ = 0.0;
  double requestedMs_ = 0.0;
};

}  // namespace pavilion::transport
