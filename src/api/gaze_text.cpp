/*
 * Splits a gaze request off a mood text and turns its three fields into numbers. gazeTextOf tests
 * only the prefix; parseGazeTarget then cuts the rest at its commas and hands each field to
 * parseNumber.
 */
#include "api/gaze_text.h"

#include <array>
#include <charconv>
#include <system_error>

namespace pavilion::api {

namespace {

constexpr std::string_view kGazePrefix = "lookat:";

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool parseNumber(std::string_view text, double& value) {
  text = trimmed(text);
  // from_chars accepts no leading plus, so one is dropped here; "+-5" therefore reads as -5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The field must be consumed whole: "1.5x" stops at the x and fails.
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::string_view> gazeTextOf(std::string_view mood) {
  if (mood.substr(0, kGazePrefix.size()) != kGazePrefix) return std::nullopt;
  return mood.substr(kGazePrefix.size());
}

std::optional<engine::GazeTarget> parseGazeTarget(std::string_view text) {
  std::array<double, 3> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::size_t comma = text.find(',');
    // "1,2" fails at i = 1 for want of a comma, "1,2,3,4" at i = 2 for having one.
    if ((i < 2) == (comma == std::string_view::npos)) return std::nullopt;
    if (!parseNumber(text.substr(0, comma), numbers[i])) return std::nullopt;
    text = i < 2 ? text.substr(comma + 1) : std::string_view{};
  }
  return engine::GazeTarget{numbers[0], numbers[1], numbers[2]};
}

}  // namespace pavilion::api
