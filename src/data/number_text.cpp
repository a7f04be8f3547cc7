/*
 * Converts doubles from and to text through from_chars and to_chars. Each append function formats
 * into a stack buffer and hands it to appendChars; realText builds on appendShortest.
 */
#include "data/number_text.h"

#include <array>
#include <charconv>
#include <cmath>

#include "data/text_lines.h"

namespace pavilion::data {

namespace {

// Large enough for any double in fixed notation with a few decimals.
using NumberBuffer = std::array<char, 512>;

// Appends nothing when the conversion failed, as it does when the text needs more room than the
// buffer has; out then stays as it was.
void appendChars(std::string& out, const NumberBuffer& buffer, std::to_chars_result result) {
  if (result.ec == std::errc()) out.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

}  // namespace

std::optional<double> parseReal(std::string_view text) {
  text = trimBlanks(text);
  // from_chars takes a minus sign but not a plus sign.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const char* end = text.data() + text.size();
  // from_chars stops at the first character it cannot use, so "1.5x" is caught by stop != end. It
  // also accepts "inf" and "nan", which is why the value itself is tested too.
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

void appendGeneral(std::string& out, double value, int digits) {
  NumberBuffer buffer;
  appendChars(out, buffer,
              std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, digits));
}

void appendFixed(std::string& out, double value, int decimals) {
  NumberBuffer buffer;
  appendChars(out, buffer,
              std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals));
}

void appendShortest(std::string& out, double value) {
  NumberBuffer buffer;
  appendChars(out, buffer, std::to_chars(buffer.data(), buffer.data() + buffer.size(), value));
}

std::string realText(double value) {
  std::string text;
  appendShortest(text, value);
  return text;
}

}  // namespace pavilion::data
