#pragma once

#include <string>
#include <vector>

namespace vx_animate {

struct Recording {
  std::vector<float> samples;  // mono
  int sample_rate = 0;
};

// A mono sound file; throws std::runtime_error naming the file and the
// reason when it cannot be read or has more than one channel.
Recording readRecording(const std::string& path);

// Writes 32-bit float mono WAV; throws std::runtime_error on failure.
void writeWav(const std::string& path, const std::vector<float>& samples, int sampleRate);

// The output audio of one advance (count samples of a VX_SAMPLE_* type) as
// floats, appended.
void appendAsFloat(const void* data, int count, int sampleType, std::vector<float>& out);

}  // namespace vx_animate
