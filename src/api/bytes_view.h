#pragma once
// Host buffers as byte views: a null pointer is an empty buffer whatever
// length comes with it.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pavilion::api {

inline std::string_view bytesOf(const char* data, std::size_t length) {
  return data != nullptr ? std::string_view(data, length) : std::string_view();
}

// A null out pointer is the host's mistake: the export answers
// VX_ERR_EXCEPTION with this text (through the exception barrier).
template <class T>
T& outArgument(T* out, const char* exportName) {
  if (out == nullptr) throw std::invalid_argument(std::string(exportName) + ": null out pointer.");
  return *out;
}

}  // namespace pavilion::api
