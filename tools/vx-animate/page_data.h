#pragma once
// data.js: the animation as the viewer page reads it, a script that sets
// window.VX_ANIMATION to one JSON object on a single line:
//
//   {"title": ..., "times_ms": [...], "channels": ["node.channel", ...],
//    "values": [[one value per frame], ... one array per channel],
//    "audio": {"file": "audio.wav", "sample_rate": N, "duration_s": S,
//              "peaks_per_second": 100, "peaks": [largest |sample| per bucket]}}
//
// Strings are escaped so that no rig or file name can end the script or
// the JSON; a value that is not finite is written as null.

#include <string>

#include "host_session.h"

namespace vx_animate {

inline constexpr int kPeaksPerSecond = 100;

std::string pageData(const Animation& animation, const std::string& title);

// The text as a JSON string literal that is also safe inside a script
// element: quotes, backslashes, control characters, <, >, & and the line
// separators U+2028/U+2029 are written as escapes.
std::string scriptString(const std::string& text);

}  // namespace vx_animate
