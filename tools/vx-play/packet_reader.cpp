/*
 * Loads packet records and whole files into memory as byte strings. Both readers open their file
 * through one helper that also hands back its size, and they compare lengths with that size or a
 * fixed limit before allocating. Failures leave as std::runtime_error.
 */
#include "packet_reader.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace pavilion::tools {

namespace {

std::ifstream openBinary(const std::filesystem::path& path, std::uintmax_t& size) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) throw std::runtime_error("no file " + path.string());
  // A failure here stays in error and is thrown below together with a failed open, so the caller
  // never sees a bad size.
  size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  if (error || !in) throw std::runtime_error("cannot read " + path.string());
  return in;
}

}  // namespace

std::vector<std::string> readPacketFile(const std::filesystem::path& path) {
  std::uintmax_t left = 0;
  std::ifstream in = openBinary(path, left);
  std::vector<std::string> packets;
  // left counts the unread bytes, so the loop ends only on a record boundary; an empty file yields
  // no packets.
  while (left > 0) {
    const std::string where = path.string() + ": packet " + std::to_string(packets.size());
    unsigned char prefix[4] = {};
    if (left < sizeof prefix || !in.read(reinterpret_cast<char*>(prefix), sizeof prefix))
      throw std::runtime_error(where + " has a length cut short");
    left -= sizeof prefix;
    // Bytes 2C 01 00 00 give 44 + (1 << 8) = 300. The top byte is widened to unsigned first, since
    // a promoted int shifted by 24 could reach the sign bit.
    const std::uint32_t size = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) | (std::uint32_t{prefix[3]} << 24);
    if (size > kMaxPacketFileRecord)
      throw std::runtime_error(where + " announces " + std::to_string(size) + " bytes, more than " +
                               std::to_string(kMaxPacketFileRecord));
    if (size > left)
      throw std::runtime_error(where + " announces " + std::to_string(size) + " bytes but only " +
                               std::to_string(left) + " are left");
    std::string packet(size, '\0');
    if (!in.read(packet.data(), static_cast<std::streamsize>(size))) throw std::runtime_error("cannot read " + where);
    left -= size;
    packets.push_back(std::move(packet));
  }
  return packets;
}

std::string readWholeFile(const std::filesystem::path& path, std::size_t limit) {
  std::uintmax_t size = 0;
  std::ifstream in = openBinary(path, size);
  if (size > limit)
    throw std::runtime_error(path.string() + " has " + std::to_string(size) + " bytes, more than " +
                             std::to_string(limit));
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

}  // namespace pavilion::tools
