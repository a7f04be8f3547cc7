#include "resources/number_text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pavilion::resources {

namespace {

// The white space of the "C" locale.
std::string_view skipSpace(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\v\f\r");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// Takes an optional sign off the front; false when another sign follows it
// (from_chars would take a second minus sign).
bool takeSign(std::string_view& text, bool& negative) {
  negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  return text.empty() || (text.front() != '+' && text.front() != '-');
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Takes "0x" off a hexadecimal number.
bool takeHexPrefix(std::string_view& text) {
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  const bool digits = isHexDigit(text[2]) || (text[2] == '.' && text.size() > 3 && isHexDigit(text[3]));
  if (digits) text.remove_prefix(2);
  return digits;
}

// For a number that does not fit a double: whether it is too large (rather
// than too small), from the position of its first significant digit and its
// exponent.
bool tooLarge(std::string_view number, bool hex) {
  const auto mark = number.find_first_of(hex ? "pP" : "eE");
  const std::string_view mantissa = number.substr(0, mark);
  long long exponent = 0;
  if (mark != std::string_view::npos) {
    std::string_view digits = number.substr(mark + 1);
    bool negative = false;
    takeSign(digits, negative);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
    if (error == std::errc::result_out_of_range) exponent = std::numeric_limits<long long>::max() / 2;
    if (negative) exponent = -exponent;
  }
  const auto point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  long long magnitude = 0;  // digits before the point, or minus the zeros after it
  if (const auto first = whole.find_first_not_of('0'); first != std::string_view::npos) {
    magnitude = static_cast<long long>(whole.size() - first);
  } else {
    const auto nonzero = fraction.find_first_not_of('0');
    magnitude = -static_cast<long long>(nonzero == std::string_view::npos ? fraction.size() : nonzero);
  }
  return (hex ? 4 * magnitude : magnitude) + exponent > 0;
}

}  // namespace

double leadingReal(std::string_view text) {
  text = skipSpace(text);
  bool negative = false;
  if (!takeSign(text, negative)) return 0.0;
  const bool hex = takeHexPrefix(text);
  double value = 0.0;
  const char* first = text.data();
  const auto [end, error] = std::from_chars(first, first + text.size(), value,
                                            hex ? std::chars_format::hex : std::chars_format::general);
  if (end == first) return 0.0;
  if (error == std::errc::result_out_of_range) {
    value = tooLarge(text.substr(0, static_cast<std::size_t>(end - first)), hex) ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

int leadingInt(std::string_view text) {
  text = skipSpace(text);
  bool negative = false;
  if (!takeSign(text, negative)) return 0;
  std::uint64_t magnitude = 0;
  const char* first = text.data();
  const auto [end, error] = std::from_chars(first, first + text.size(), magnitude);
  if (end == first) return 0;
  const std::uint64_t limit = negative ? std::uint64_t{INT_MAX} + 1 : std::uint64_t{INT_MAX};
  if (error == std::errc::result_out_of_range || magnitude > limit) return negative ? INT_MIN : INT_MAX;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<int>(negative ? -value : value);
}

std::string formatReal(double value) {
  // "%f" of -DBL_MAX is 317 characters.
  char text[330];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::string formatInt(int value) {
  char text[16];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace pavilion::resources
