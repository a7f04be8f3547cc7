#include "transport/emitter_stream.h"

#include <algorithm>

#include "logging/log.h"
#include "codecs/create_codec.h"
#include "engine/frame_clock.h"

namespace pavilion::transport {

namespace {

// A sign position of the signed quantisation versions is one byte.
constexpr std::size_t kSignPositions = 256;

std::size_t maxPayloadBytes(const codecs::CodecConfig& config, int width) {
  const auto values = static_cast<std::size_t>(std::max(width, 0));
  if (config.type == "opus") return 2 * values;  // libopus is given twice the frame size
  if (config.type == "quantization") return values + std::min(values, kSignPositions);
  return 4 * values;  // raw 32-bit floats
}

}  // namespace

void EmitterStream::rebuildCodec(int width) {
  PAV_LOG(Debug) << "Emitter: building " << name << " codec";
  if (sizing == Sizing::SampleRate)
    config.properties["sample_rate"] = std::to_string(width * engine::kFramesPerSecond);
  else
    config.properties["length"] = std::to_string(width);
  codec = codecs::createCodec(config);
  maxPayload = codec ? maxPayloadBytes(config, width) : 0;
  reportedFailure = false;
}

}  // namespace pavilion::transport
