/*
 * Converts intensities between numbers and six-decimal text with charconv functions, which ignore
 * the process locale. commandIntensity takes a host float through text to a double;
 * intensityOfAnswer takes an answered double through text to a float.
 */
#include "api/intensity_text.h"

#include <charconv>
#include <stdexcept>
#include <system_error>
#include <variant>

namespace pavilion::api {

std::string formatIntensity(double value) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that is
  // 317 characters, so 400 is enough.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buffer, result.ptr);
}

float parseIntensity(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  float value = 0.0f;
  const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (result.ec == std::errc::invalid_argument) throw std::invalid_argument("invalid stof argument");
  if (result.ec == std::errc::result_out_of_range) throw std::out_of_range("stof argument out of range");
  return value;
}

double commandIntensity(float value) {
  // 0.1f widens to about 0.1000000015, is written "0.100000" and comes back as 0.1.
  const std::string text = formatIntensity(value);
  double number = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

float intensityOfAnswer(const engine::CommandValue& answer) {
  const double* number = std::get_if<double>(&answer);
  return parseIntensity(number != nullptr ? formatIntensity(*number) : std::string());
}

}  // namespace pavilion::api
