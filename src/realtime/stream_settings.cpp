/*
 * Holds the settings object shared by the whole process and decodes integer rate codes and flag
 * bits.
 */
#include "realtime/stream_settings.h"

namespace pavilion {

StreamSettings& streamSettings() {
  // Built on the first call; no lock here guards its fields.
  static StreamSettings settings;
  return settings;
}

int sampleRateFromCode(int code) {
  switch (code) {
    case 0: return 8000;
    case 1: return 12000;
    case 3: return 24000;
    case 4: return 32000;
    case 5: return 48000;
    // Code 2 and unknown codes land here.
    default: return 16000;
  }
}

std::string streamLettersFromFlags(int flags) {
  // Letters keep a fixed order: 6 gives "ma".
  std::string letters;
  if (flags & 2) letters += 'm';
  if (flags & 4) letters += 'a';
  if (flags & 8) letters += 'u';
  return letters;
}

}  // namespace pavilion
