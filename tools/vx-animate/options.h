#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vx_animate {

struct Options {
  std::vector<std::string> characters;
  std::string wav;
  std::string out;
  double fps = 60.0;
  bool realtime = false;
  bool peer = false;
  bool html = false;  // also write the viewer page into out
  std::optional<std::string> mood;
  std::optional<float> intensity;
  // --look-at T:X,Y,Z (repeatable): at T seconds of the input the
  // character's gaze target becomes X,Y,Z; in time order.
  std::vector<std::pair<double, std::string>> lookAt;
  // --p2p USER_ID: one side of a peer-to-peer pair (user 1 hosts the
  // rendezvous); --link N is carried to the partner; --timeout-s S bounds
  // the search for the partner.
  std::optional<std::uint64_t> p2pUser;
  std::uint64_t link = 0;
  double timeoutS = 300.0;
};

// The options of the command line; throws std::runtime_error with a
// message for the user when they are incomplete or malformed.
Options parseOptions(int argc, char** argv);

extern const char* const kUsage;

}  // namespace vx_animate
