#pragma once
// Walking the text of a data file: lines end at "\n", "\r" or "\r\n"; fields
// of a line are separated by one character.

#include <cstddef>
#include <string_view>

namespace pavilion::data {

class LineReader {
 public:
  explicit LineReader(std::string_view text) : rest_(text) {}

  // The next line without its ending; false at the end of the text.
  bool next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find_first_of("\r\n");
    line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      rest_ = {};
    } else {
      const bool pair = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
      rest_.remove_prefix(end + (pair ? 2 : 1));
    }
    return true;
  }

 private:
  std::string_view rest_;
};

// The fields of a line separated by one character; a line always has at
// least one field (an empty line has one empty field).
class FieldReader {
 public:
  FieldReader(std::string_view line, char separator) : rest_(line), separator_(separator) {}

  // The next field; false after the last one.
  bool next(std::string_view& field) {
    if (done_) return false;
    const std::size_t end = rest_.find(separator_);
    field = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
    }
    return true;
  }

 private:
  std::string_view rest_;
  char separator_;
  bool done_ = false;
};

inline bool isBlankChar(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

// Splits off the next word separated by blanks; empty at the end.
inline std::string_view takeWord(std::string_view& rest) {
  rest = trimBlanks(rest);
  std::size_t end = 0;
  while (end < rest.size() && !isBlankChar(rest[end])) ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

}  // namespace pavilion::data
