#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

namespace pavilion::tools {

// The packets of a run, written as they come: for each one a 4-byte
// little-endian length followed by the serialised packet.
class PacketFile {
 public:
  // Creates (or truncates) the file; throws std::runtime_error naming it
  // when it cannot.
  explicit PacketFile(const std::filesystem::path& path);

  // Appends one packet; called on the engine's worker thread.
  void write(std::string_view packet);
  // Flushes and closes; throws std::runtime_error when anything could not
  // be written.
  void close();

  std::size_t count() const;

 private:
  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::ofstream out_;
  std::size_t count_ = 0;
  bool tooLarge_ = false;
};

// Writes `bytes` as the whole content of `path`; throws std::runtime_error
// naming the file when it cannot.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pavilion::tools
