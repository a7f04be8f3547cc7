#pragma once

#include <optional>
#include <string>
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
};

// The options of the command line; throws std::runtime_error with a
// message for the user when they are incomplete or malformed.
Options parseOptions(int argc, char** argv);

extern const char* const kUsage;

}  // namespace vx_animate
