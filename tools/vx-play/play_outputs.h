#pragma once
// What vx-play writes: the played audio as a WAV file and the animation as
// CSV (numbers written the same in every locale).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pavilion::rig {
class ControlNode;
}  // namespace pavilion::rig

namespace pavilion::tools {

// Mono samples of a player's output sample type (0 unsigned 8-bit, 1 signed
// 16-bit, 2 signed 32-bit, 3 float, 4 double) as a WAV file of that format.
// Throws std::runtime_error naming the file when it cannot be written.
void writeWav(const std::filesystem::path& path, int sampleRate, int sampleType,
               const std::vector<std::uint8_t>& samples);

// One row per advance: the playback time in ms, then every channel of the
// output nodes, headed "time_ms" and "node.channel".
class AnimationCsv {
 public:
  // Writes the header; throws std::runtime_error when the file cannot be
  // created.
  AnimationCsv(const std::filesystem::path& path, std::vector<rig::ControlNode*> nodes);
  void writeRow(double timeMs);
  // Throws std::runtime_error when anything could not be written.
  void close();

  std::size_t channelCount() const { return channels_; }

 private:
  std::filesystem::path path_;
  std::vector<rig::ControlNode*> nodes_;
  std::size_t channels_ = 0;
  std::ofstream out_;
  std::string line_;
};

}  // namespace pavilion::tools
