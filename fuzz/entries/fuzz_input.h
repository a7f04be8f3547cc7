#pragma once
// Taking a fuzz input apart: small selectors and lengths from its front,
// the rest as the payload. Reading past the end gives zeros.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "entries/fuzz_entry.h"

namespace pavilion::fuzz {

class FuzzInput {
 public:
  explicit FuzzInput(Bytes data) : data_(data) {}

  bool empty() const { return data_.empty(); }
  std::uint8_t byte() {
    if (data_.empty()) return 0;
    const std::uint8_t value = data_.front();
    data_ = data_.subspan(1);
    return value;
  }
  // Little-endian.
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
  // At most `count` bytes.
  std::string_view take(std::size_t count) {
    count = std::min(count, data_.size());
    const std::string_view taken(reinterpret_cast<const char*>(data_.data()), count);
    data_ = data_.subspan(count);
    return taken;
  }
  std::string_view rest() { return take(data_.size()); }

 private:
  Bytes data_;
};

inline std::string_view asText(Bytes data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace pavilion::fuzz
