#pragma once
// Reading the integer values of codec properties.

#include <optional>
#include <string_view>

namespace pavilion::codecs {

// The decimal integer at the start of `text`, after leading white space and
// an optional sign; what follows the digits is ignored ("16000", " 8", "1.5"
// read as 16000, 8 and 1). None when the text does not start with a number
// or the number does not fit an int.
std::optional<int> parsePropertyInteger(std::string_view text);

}  // namespace pavilion::codecs
