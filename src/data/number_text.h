#pragma once
// Numbers in the text formats of the data files, read and written the same
// way whatever the process locale.

#include <optional>
#include <string>
#include <string_view>

namespace pavilion::data {

// A finite decimal real, with optional surrounding blanks and an optional
// leading "+". Anything else (trailing text, "nan", "inf", out of range)
// gives nothing.
std::optional<double> parseReal(std::string_view text);

// Appends the value with `digits` significant digits, as printf's "%.*g".
void appendGeneral(std::string& out, double value, int digits);
// Appends the value in fixed notation with `decimals` decimals, as "%.*f".
void appendFixed(std::string& out, double value, int decimals);
// Appends the shortest text that reads back as exactly the value.
void appendShortest(std::string& out, double value);
// The shortest text of the value, for messages.
std::string realText(double value);

}  // namespace pavilion::data
