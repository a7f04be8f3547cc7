#pragma once
// Reading a player's output in tests.

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "data/circular_time_series.h"
#include "transport/player.h"

namespace pavilion::test {

// The output audio of 32-bit float samples.
inline std::vector<float> floatAudio(const transport::Player& player) {
  const std::vector<std::uint8_t>& bytes = player.output().audio;
  std::vector<float> samples(bytes.size() / sizeof(float));
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The motion buffer's value of a channel at the last position.
inline double motionAt(const transport::Player& player, std::size_t channel) {
  std::lock_guard lock(player.motionLock());
  return player.motion()->sample(channel);
}

}  // namespace pavilion::test
