#include "transport/decoding_configuration.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace pavilion::transport {

namespace {

constexpr std::size_t kLengthBytes = 4;

}  // namespace

std::string join_decoding_configuration(std::string_view rig_message, std::string_view player_configuration) {
  if (rig_message.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("decoding configuration: the rig message exceeds 4 GiB");
  const auto length = static_cast<std::uint32_t>(rig_message.size());
  std::string bytes;
  bytes.reserve(kLengthBytes + rig_message.size() + player_configuration.size());
  for (std::size_t i = 0; i < kLengthBytes; ++i) bytes += static_cast<char>((length >> (8 * i)) & 0xffu);
  bytes.append(rig_message);
  bytes.append(player_configuration);
  return bytes;
}

std::optional<DecodingConfiguration> split_decoding_configuration(std::string_view bytes) {
  if (bytes.size() < kLengthBytes) return std::nullopt;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  if (bytes.size() - kLengthBytes < length) return std::nullopt;
  DecodingConfiguration parts;
  parts.rig_message = std::string(bytes.substr(kLengthBytes, length));
  parts.player_configuration = std::string(bytes.substr(kLengthBytes + length));
  return parts;
}

}  // namespace pavilion::transport
