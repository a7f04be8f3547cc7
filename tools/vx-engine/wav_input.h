#pragma once

#include <string>
#include <vector>

namespace pavilion::tools {

struct WavAudio {
  int sample_rate = 0;
  std::vector<float> samples;
};

// Reads a mono sound file (any format libsndfile reads) as floats in
// [-1, 1]. Throws std::runtime_error naming the file when it cannot be
// read, has more than one channel or a sample rate the engine does not take.
WavAudio readMonoWav(const std::string& path);

}  // namespace pavilion::tools
