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
  std::string rig_message;
  std::string player_configuration;
};

// The two messages joined behind the length of the first. Throws
// std::length_error when the rig message does not fit a 32-bit length.
std::string join_decoding_configuration(std::string_view rig_message, std::string_view player_configuration);

// The two parts; none when the bytes are shorter than the length prefix or
// than the rig message it announces.
std::optional<DecodingConfiguration> split_decoding_configuration(std::string_view bytes);

}  // namespace pavilion::transport
