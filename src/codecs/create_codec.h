#pragma once
// Building a stream codec from its configuration.

#include <memory>

#include "codecs/codec.h"
#include "codecs/codec_config.h"

namespace pavilion::codecs {

// The codec a configuration describes, with 10 ms Opus frames:
// - "opus" needs "sample_rate" (8000, 12000, 16000, 24000 or 48000); every
//   other property is handed to the codec in key order and must be accepted;
// - "quantization" needs "length", "nbit", "vmax" and "vmin" (integers);
// - "no_compression" takes nothing.
// Anything else gives none, after an ERROR record beginning with "Codec: ".
std::unique_ptr<Codec> createCodec(const CodecConfig& config);

}  // namespace pavilion::codecs
