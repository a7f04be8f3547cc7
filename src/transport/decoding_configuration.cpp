/*
 * Packs two serialised messages into one string and takes them apart again. Only the first needs a
 * length, since the second runs to the end.
 */
#include "transport/decoding_configuration.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace pavilion::transport {

namespace {

constexpr std::size_t kLengthBytes = 4;

}  // namespace

std::string joinDecodingConfiguration(std::string_view rigMessage, std::string_view playerConfiguration) {
  if (rigMessage.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("decoding configuration: the rig message exceeds 4 GiB");
  const auto length = static_cast<std::uint32_t>(rigMessage.size());
  std::string bytes;
  bytes.reserve(kLengthBytes + rigMessage.size() + playerConfiguration.size());
  // Shifting puts the low byte first whatever the host's byte order: a length of 300 becomes the
  // bytes 44, 1, 0, 0.
  for (std::size_t i = 0; i < kLengthBytes; ++i) bytes += static_cast<char>((length >> (8 * i)) & 0xffu);
  bytes.append(rigMessage);
  bytes.append(playerConfiguration);
  return bytes;
}

std::optional<DecodingConfiguration> splitDecodingConfiguration(std::string_view bytes) {
  if (bytes.size() < kLengthBytes) return std::nullopt;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kLengthBytes; ++i)
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  // Subtracting the prefix, already known to be present, avoids an overflow in adding it to
  // length. Equality passes and leaves playerConfiguration empty.
  if (bytes.size() - kLengthBytes < length) return std::nullopt;
  DecodingConfiguration parts;
  parts.rigMessage = std::string(bytes.substr(kLengthBytes, length));
  parts.playerConfiguration = std::string(bytes.substr(kLengthBytes + length));
  return parts;
}

}  // namespace pavilion::transport
