#pragma once
// The intensity as the commands carry it: written as "%f" writes it in the
// "C" locale and read as a standard text-to-float conversion reads it, in
// every process locale.

#include <string>
#include <string_view>

namespace pavilion::api {

// Six decimals, "." as separator ("1.250000").
std::string formatIntensity(float value);

// The leading number of the text (white space and a "+" before it are
// skipped). Throws std::invalid_argument "invalid stof argument" when the
// text does not begin with a number, std::out_of_range "stof argument out
// of range" when it is beyond a float.
float parseIntensity(std::string_view text);

}  // namespace pavilion::api
