#pragma once
// The decoding configuration: what a receiver needs to decode a sender's
// packets, as one byte string:
//
//   offset 0   4 bytes   L, unsigned 32-bit little-endian
//   offset 4   L bytes   a serialised Serializer.ControlRig (the sender's rig)
//   offset 4+L the rest  a serialised Serializer.PlayerConfiguration

#include <optional>
#include <string>
#include <string_view>

namespace pavilion::transport {

struct DecodingConfiguration {
  std::string rigMessage;
  std::string playerConfiguration;
};

// The two messages joined behind the length of the first. Throws
// std::length_error when the rig message does not fit a 32-bit length.
std::string joinDecodingConfiguration(std::string_view rigMessage, std::string_view playerConfiguration);

// The two parts; none when the bytes are shorter than the length prefix or
// than the rig message it announces.
std::optional<DecodingConfiguration> splitDecodingConfiguration(std::string_view bytes);

}  // namespace pavilion::transport
