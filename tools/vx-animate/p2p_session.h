#pragma once
// One side of a peer-to-peer pair (--p2p USER_ID): a connection made with
// VX_P2P_CreateConnection that finds the partner on the local network,
// feeds the recording at the pace of the clock and records the partner's
// animation and audio as played through the output exports for the
// partner's user id.

#include <cstdint>
#include <string>
#include <vector>

#include "VX_Com.h"
#include "host_session.h"
#include "options.h"

namespace vx_animate {

class P2PSession {
 public:
  // Creates the connection; throws std::runtime_error with one line when
  // no partner is found within the time-out.
  P2PSession(const Options& options, const std::string& archiveA, const std::string& archiveB, int sampleRate);
  ~P2PSession();
  P2PSession(const P2PSession&) = delete;
  P2PSession& operator=(const P2PSession&) = delete;

  // Feeds the recording and plays the partner until its speech has ended.
  Animation run(const std::vector<float>& samples);

 private:
  void describeOutput(Animation& animation);
  bool advance(Animation& animation, double stepMs);

  Options options_;
  int sample_rate_;
  VX_ConnectionPtr connection_ = nullptr;
  TransceiverPtr transceiver_ = nullptr;
  uint64_t partner_ = 0;
  std::vector<std::pair<std::string, int>> nodes_;
};

}  // namespace vx_animate
