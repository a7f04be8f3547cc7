// Codec payloads: the first byte chooses the codec (no compression, Opus at
// each rate, quantisation with parameters from the next bytes), the rest is
// one payload to decode.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "codecs/create_codec.h"

namespace pavilion::fuzz {

namespace {

// Built codecs are kept: building Opus decoders per input would dominate.
codecs::Codec* codecFor(std::uint8_t selector, FuzzInput& input) {
  static const std::array<const char*, 5> kRates{"8000", "12000", "16000", "24000", "48000"};
  static std::array<std::unique_ptr<codecs::Codec>, 7> kept;
  codecs::CodecConfig config;
  const std::size_t slot = selector % 7;
  if (slot == 0) {
    config.type = "no_compression";
  } else if (slot <= kRates.size()) {
    config.type = "opus";
    config.properties["sample_rate"] = kRates[slot - 1];
  } else {
    // Quantisation varies per input: built each time.
    config.type = "quantization";
    config.properties = {{"length", std::to_string(input.byte() % 130)},
                         {"nbit", std::to_string(input.byte() % 40)},
                         {"vmax", std::to_string(static_cast<std::int8_t>(input.byte()))},
                         {"vmin", std::to_string(static_cast<std::int8_t>(input.byte()))}};
    kept[slot] = codecs::createCodec(config);
    return kept[slot].get();
  }
  if (!kept[slot]) kept[slot] = codecs::createCodec(config);
  return kept[slot].get();
}

}  // namespace

void fuzzCodec(Bytes data) {
  FuzzInput input(data);
  codecs::Codec* codec = codecFor(input.byte(), input);
  if (codec == nullptr) return;
  std::vector<float> values;
  (void)codec->decode(input.rest(), values);
}

}  // namespace pavilion::fuzz
