/*
 * Turns a textual codec configuration into a working codec, choosing the builder by type word. The
 * builders parse the integers they need and pass them to the codec's constructor, which makes the
 * final range checks by throwing. createCodec converts those exceptions into a log record, so
 * callers only have to test for null.
 */
#include "codecs/create_codec.h"

#include <exception>
#include <optional>

#include "logging/log.h"
#include "codecs/no_compression_codec.h"
#include "codecs/opus_codec.h"
#include "codecs/property_value.h"
#include "codecs/quantization_codec.h"

namespace pavilion::codecs {

namespace {

// Together with the sample rate this fixes the frame size: at 16000 Hz a frame is 16000 * 10 /
// 1000 = 160 samples, and OpusCodec::encode accepts no other count.
constexpr int kFrameMs = 10;

void refuse(const std::string& reason) { PAV_LOG(Error) << "Codec: " << reason; }

// The integer value of a property; none, after a record, when the property
// is absent or does not start with a number.
std::optional<int> integerProperty(const CodecConfig& config, const std::string& key) {
  const auto found = config.properties.find(key);
  if (found == config.properties.end()) {
    refuse("property missing (" + key + ")");
    return std::nullopt;
  }
  std::optional<int> value = parsePropertyInteger(found->second);
  if (!value) refuse("property value is not a number (" + key + ")");
  return value;
}

std::unique_ptr<Codec> createOpusCodec(const CodecConfig& config) {
  const std::optional<int> sampleRate = integerProperty(config, "sample_rate");
  if (!sampleRate) return nullptr;
  // Checked ahead of construction so that a bad rate gets its own message instead of a general
  // libopus error.
  if (!OpusCodec::supportsSampleRate(*sampleRate)) {
    refuse("sampling rate not supported by opus");
    return nullptr;
  }
  auto codec = std::make_unique<OpusCodec>(*sampleRate, kFrameMs);
  for (const auto& [key, value] : config.properties) {
    // Already used by the constructor; OpusCodec::setProperty does not know this key and would
    // refuse it, failing the build.
    if (key == "sample_rate") continue;
    if (!codec->setProperty(key, value)) {
      refuse("property not recognized (" + key + ")");
      return nullptr;
    }
  }
  return codec;
}

std::unique_ptr<Codec> createQuantizationCodec(const CodecConfig& config) {
  // All four are read before the test below, so a configuration lacking several properties logs a
  // record for each of them.
  const std::optional<int> length = integerProperty(config, "length");
  const std::optional<int> nbit = integerProperty(config, "nbit");
  const std::optional<int> vmax = integerProperty(config, "vmax");
  const std::optional<int> vmin = integerProperty(config, "vmin");
  if (!length || !nbit || !vmax || !vmin) return nullptr;
  // The constructor throws for a bad bit count, range, length or version; createCodec catches that
  // and answers null.
  return std::make_unique<QuantizationCodec>(static_cast<float>(*vmin), static_cast<float>(*vmax),
                                             *nbit, config.version, *length);
}

}  // namespace

std::unique_ptr<Codec> createCodec(const CodecConfig& config) {
  try {
    if (config.type == "opus") return createOpusCodec(config);
    if (config.type == "quantization") return createQuantizationCodec(config);
    if (config.type == "no_compression") return std::make_unique<NoCompressionCodec>();
    // Also reached when the type is empty, as it is for an element without a "type" attribute.
    refuse("type not supported (" + config.type + ")");
  } catch (const std::exception& error) {
    refuse(std::string("not built: ") + error.what());
  }
  return nullptr;
}

}  // namespace pavilion::codecs
