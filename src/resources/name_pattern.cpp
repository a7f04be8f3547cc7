#include "resources/name_pattern.h"

#include <cstddef>

namespace pavilion::resources {

namespace {

bool matchesOne(char wanted, char found) { return wanted == '.' || wanted == '?' || wanted == found; }

constexpr std::size_t kNoStar = std::string_view::npos;

}  // namespace

bool matchesNamePattern(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  // The last star seen and where in the name its run ends so far: on a
  // mismatch the star takes one more character and matching resumes after it.
  std::size_t star = kNoStar;
  std::size_t starEnd = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      starEnd = n;
    } else if (p < pattern.size() && matchesOne(pattern[p], name[n])) {
      ++p;
      ++n;
    } else if (star != kNoStar) {
      p = star + 1;
      n = ++starEnd;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace pavilion::resources
