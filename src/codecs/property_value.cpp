/*
 * Reads a leading integer by skipping white space and a plus sign by hand and leaving the digits
 * to std::from_chars, which ignores the locale. For " +12ms" the blank and the plus are skipped
 * and 12 is returned.
 */
#include "codecs/property_value.h"

#include <cctype>
#include <charconv>

namespace pavilion::codecs {

std::optional<int> parsePropertyInteger(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) ++start;
  // from_chars takes a minus sign but not a plus sign.
  if (start < text.size() && text[start] == '+' &&
      (start + 1 == text.size() || text[start + 1] != '-')) {
    // Skipping a plus in front of a minus would make "+-5" read as -5; left in place, it makes
    // from_chars refuse the text.
    ++start;
  }
  int value = 0;
  const char* first = text.data() + start;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc() || end == first) return std::nullopt;
  return value;
}

}  // namespace pavilion::codecs
