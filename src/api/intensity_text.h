#pragma once
// The intensity as the mood exports turn it into command values and back:
// VX_SetIntensity's float is written as "%f" writes it (six decimals, "."
// as separator, in every process locale) and read back as a number, and a
// "get_speech_magnitude" answer is written the same way and read with a
// standard text-to-float conversion, so the host sees the value rounded to
// six decimals in both directions.

#include <string>
#include <string_view>

#include "engine/command_value.h"

namespace pavilion::api {

// Six decimals, "." as separator ("1.250000").
std::string formatIntensity(double value);

// The leading number of the text (white space and a "+" before it are
// skipped). Throws std::invalid_argument "invalid stof argument" when the
// text does not begin with a number, std::out_of_range "stof argument out
// of range" when it is beyond a float.
float parseIntensity(std::string_view text);

// The value the intensity commands carry for a host's intensity: its "%f"
// text read back (not a number and infinities stay what they are).
double commandIntensity(float value);

// The host's reading of an answered intensity query: the number written
// with formatIntensity and read with parseIntensity. A query nobody
// answered (no number) throws std::invalid_argument "invalid stof
// argument".
float intensityOfAnswer(const engine::CommandValue& answer);

}  // namespace pavilion::api
