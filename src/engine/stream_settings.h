#pragma once

#include <string>

#include "engine/sample_format.h"

namespace pavilion::engine {

// What a creation call records for the transceiver it creates: the host's
// input format, the streams it asked for, the output node selection, the
// player's buffering and whether packets leave the transceiver. Each
// transceiver keeps its own copy (inside its engine's context); nothing of
// it is process-wide.
struct StreamSettings {
  int inputSampleRate = kDefaultSampleRate;
  int inputSampleType = kSampleTypeFloat;
  int userDataSampleSize = 0;
  std::string streamLetters;
  int outputNodeSelection = 0;
  float input_buffer_sec = 0.3f;
  float jitter_buffer_ms = 100.0f;
  bool packetCallbackPresent = true;
};

// The input sample rate in Hz for a sample-rate code of the input traits:
// codes 0 to 5 index kSupportedSampleRates (0 → 8000, 1 → 12000,
// 2 → 16000, 3 → 24000, 4 → 32000, 5 → 48000); anything else gives 16000.
int sampleRateFromCode(int code);

// The stream letters for creation flags: 2 adds "m", 4 "a", 8 "u".
std::string streamLettersFromFlags(int flags);

}  // namespace pavilion::engine
