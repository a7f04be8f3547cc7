/*
 * Writes packets as length-prefixed records. One mutex guards the stream, the count and the size
 * flag, as write may run on another thread than close and count. Failures in write are only
 * remembered; close reports them, so a caller must call it to learn of them.
 */
#include "packet_file.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace pavilion::tools {

PacketFile::PacketFile(const std::filesystem::path& path)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) throw std::runtime_error("cannot write " + path.string());
}

void PacketFile::write(std::string_view packet) {
  std::lock_guard lock(mutex_);
  // Such a length does not fit the 4-byte prefix, so the packet is dropped and uncounted.
  if (packet.size() > std::numeric_limits<std::uint32_t>::max()) {
    tooLarge_ = true;
    return;
  }
  const auto size = static_cast<std::uint32_t>(packet.size());
  // A size of 300 (0x12c) is written as 2c 01 00 00.
  const char prefix[4] = {static_cast<char>(size & 0xffu), static_cast<char>((size >> 8) & 0xffu),
                          static_cast<char>((size >> 16) & 0xffu), static_cast<char>((size >> 24) & 0xffu)};
  out_.write(prefix, sizeof prefix);
  out_.write(packet.data(), static_cast<std::streamsize>(packet.size()));
  ++count_;
}

void PacketFile::close() {
  std::lock_guard lock(mutex_);
  out_.close();
  // Stream errors persist, so this one test also covers earlier writes.
  if (!out_ || tooLarge_) throw std::runtime_error("cannot write " + path_.string());
}

std::size_t PacketFile::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace pavilion::tools
