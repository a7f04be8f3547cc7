/*
 * Turns separated attribute text into items or reals and joins such lists back into text. Reading
 * goes through splitListAttribute and writing through joinList, so both number formats share one
 * separator.
 */
#include "rig/nodes/list_attribute.h"

#include <cctype>
#include <charconv>

#include "resources/number_text.h"

namespace pavilion::rig {

std::vector<std::string> splitListAttribute(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  bool any = false;
  for (char c : text) {
    // A carriage return followed by a line feed counts as two separators, so "a\r\nb" gives "a",
    // "" and "b".
    if (c == ',' || c == '\r' || c == '\n') {
      items.push_back(item);
      item.clear();
      any = true;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      item.push_back(c);
      any = true;
    }
  }
  // The last item has no separator after it: "a," gives "a" and "", while empty text or spaces
  // alone give no items.
  if (any) items.push_back(item);
  return items;
}

std::vector<double> parseRealList(const std::string& text) {
  std::vector<double> values;
  for (const std::string& item : splitListAttribute(text)) values.push_back(resources::leadingReal(item));
  return values;
}

std::string joinList(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ",";
    text += items[i];
  }
  return text;
}

std::string joinRealList(const std::vector<double>& values) {
  std::vector<std::string> items;
  for (double value : values) items.push_back(resources::formatReal(value));
  return joinList(items);
}

std::string joinExactRealList(const std::vector<double>& values) {
  std::vector<std::string> items;
  for (double value : values) {
    char buffer[512];
    // Without a precision, to_chars writes the fewest digits that read back as the same double. It
    // adds no terminating null, so result.ptr marks the end.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    items.emplace_back(buffer, result.ptr);
  }
  return joinList(items);
}

}  // namespace pavilion::rig
