#pragma once
// The gaze target as VX_SetMood receives it: a mood text "lookat:X,Y,Z"
// asks the character to look at (X, Y, Z) instead of naming a mood. Only
// the export reads this text; the look-at generator receives a GazeTarget.

#include <optional>
#include <string_view>

#include "engine/command_value.h"

namespace pavilion::api {

// The text after the "lookat:" prefix, or nothing when `mood` does not
// begin with it.
std::optional<std::string_view> gazeTextOf(std::string_view mood);

// Three decimal numbers joined by "," (blanks and a "+" allowed before each
// number, blanks after it); nothing when the text is anything else. The
// numbers are taken as they are written ("nan", "inf" and 1e300 included):
// whether a target can be taken is the generator's decision.
std::optional<engine::GazeTarget> parseGazeTarget(std::string_view text);

}  // namespace pavilion::api
