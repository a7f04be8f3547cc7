#pragma once
// One animation run through the C interface: a sender transceiver whose
// packet callback queues every packet, and a player side that receives
// them: the sender itself (user 0) or, with --peer, a second transceiver
// without engine connected to the sender's decoding configuration (user 1),
// as two hosts over a network would be.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "VX_Com.h"
#include "options.h"

namespace vx_animate {

struct Animation {
  std::vector<std::string> channels;         // "node.channel"
  std::vector<std::vector<float>> rows;      // per host frame: its channel values
  std::vector<double> timesMs;              // playback time of each row
  std::vector<float> audio;
  int sample_rate = 0;
};

class HostSession {
 public:
  // Creates the transceivers; throws std::runtime_error with the failing
  // call, its status and the library's reason.
  HostSession(const Options& options, const std::string& archiveA, const std::string& archiveB, int sampleRate);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Feeds the recording in 10 ms pieces and advances at the host frame rate
  // until the last frame has played.
  Animation run(const std::vector<float>& samples);

 private:
  void describeOutput(Animation& animation);
  // Moves queued packets to the player side; returns how many.
  std::size_t carryPackets();
  void advance(Animation& animation, double stepMs);
  void progress(std::size_t fed, std::size_t total);

  Options options_;
  int sample_rate_;
  TransceiverPtr sender_ = nullptr;
  TransceiverPtr receiver_ = nullptr;
  uint64_t user_ = 0;
  std::deque<std::string> pending_;  // sent, not yet arrived
  std::size_t carried_ = 0;
  double playedMs_ = 0.0;
  std::vector<std::pair<std::string, int>> nodes_;  // name, channel count
  double nextProgressS_ = 0.0;
};

// The input traits' rate code of a sample rate; throws std::runtime_error
// for a rate the library does not take.
int sampleRateCode(int rate);

// Throws std::runtime_error "<call> failed (status N): <reason>" unless the
// status is VX_OK.
void check(VX_Status status, const char* call);

// The output layout of `user` on `transceiver`: the audio's sample rate and
// every "node.channel" name go into `animation`; returns each node with its
// channel count.
// Advanced output of one host frame: appends the values of `nodes` (node,
// channel count) as a row at `playedMs` and the frame's audio as floats.
void recordFrame(TransceiverPtr transceiver, uint64_t user, const std::vector<std::pair<std::string, int>>& nodes,
                 double playedMs, Animation& animation);

std::vector<std::pair<std::string, int>> readOutputLayout(TransceiverPtr transceiver, uint64_t user,
                                                          Animation& animation);

}  // namespace vx_animate
