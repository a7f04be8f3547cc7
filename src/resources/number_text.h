#pragma once
// Numbers in attribute and command texts, read and written the same way
// whatever locale the host process has set: always with "." as the decimal
// separator, never with digit grouping.

#include <string>
#include <string_view>

namespace pavilion::resources {

// The leading number of a text, as atof reads it in the "C" locale: white
// space skipped, an optional sign, then a decimal number (with exponent), a
// hexadecimal one ("0x1.8p3"), "inf", "infinity" or "nan". 0 when the text
// does not begin with a number; beyond the range of a double, ±HUGE_VAL or 0.
double leadingReal(std::string_view text);

// The leading integer of a text, as atoi reads it in the "C" locale (base
// 10); 0 when there is none. Values beyond an int clamp to INT_MIN or
// INT_MAX instead of wrapping.
int leadingInt(std::string_view text);

// Exactly what "%f" writes in the "C" locale (six decimals).
std::string formatReal(double value);

// Exactly what "%d" writes.
std::string formatInt(int value);

}  // namespace pavilion::resources
