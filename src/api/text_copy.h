#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace pavilion::api {

// Zeroes the caller's buffer over its whole capacity (at least 1) and copies
// the text cut to capacity - 1 bytes.
inline void copyText(std::string_view text, char* buffer, std::size_t capacity) {
  std::memset(buffer, 0, capacity);
  std::memcpy(buffer, text.data(), text.size() < capacity ? text.size() : capacity - 1);
}

}  // namespace pavilion::api
