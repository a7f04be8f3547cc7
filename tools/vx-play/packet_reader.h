#pragma once
// Reading what `vx-engine --packets FILE` wrote: FILE holds, per packet, a
// 4-byte little-endian length followed by the serialised packet; FILE.config
// holds the decoding configuration.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace pavilion::tools {

// The longest packet and configuration file read.
inline constexpr std::size_t kMaxPacketFileRecord = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxConfigurationFile = 256 * 1024 * 1024;

// Every packet of the file, in order. Throws std::runtime_error naming the
// file when it cannot be read or a record is cut short or announces more
// than kMaxPacketFileRecord bytes.
std::vector<std::string> readPacketFile(const std::filesystem::path& path);

// The whole file; throws std::runtime_error naming it when it cannot be
// read or is larger than `limit` bytes.
std::string readWholeFile(const std::filesystem::path& path, std::size_t limit);

}  // namespace pavilion::tools
