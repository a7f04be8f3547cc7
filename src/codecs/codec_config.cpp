/*
 * Produces codec descriptions, either from an XML element or from built-in defaults. Neither
 * function adds "sample_rate" for opus or "length" for quantization, which createCodec requires,
 * so the caller must supply them first. Values stay text here and are not checked; parsing and
 * range checks happen when the codec is built.
 */
#include "codecs/codec_config.h"

#include <tinyxml2.h>

#include "codecs/quantization_codec.h"

namespace pavilion::codecs {

namespace {

// The fallback applies only to an absent attribute; one that is present but empty stays empty.
std::string attributeOr(const tinyxml2::XMLElement& element, const char* name,
                        const char* fallback) {
  const char* value = element.Attribute(name);
  return value != nullptr ? value : fallback;
}

}  // namespace

CodecConfig codecConfigFromElement(const tinyxml2::XMLElement& element) {
  CodecConfig config;
  config.type = attributeOr(element, "type", "");
  config.version = attributeOr(element, "version", "1");
  if (config.type == "opus") {
    for (const char* key : {"bitrate", "complexity"}) {
      std::string value = attributeOr(element, key, "0");
      // Leaving "0" out keeps the codec's own setting. Passed on, complexity 0 would be refused by
      // OpusCodec::setProperty and the whole codec would not be built.
      if (value != "0") config.properties[key] = std::move(value);
    }
  } else if (config.type == "quantization") {
    config.properties["nbit"] = attributeOr(element, "nbit", "8");
    config.properties["vmax"] = attributeOr(element, "vmax", "1");
    // The signed versions code magnitudes, which start at 0.
    config.properties["vmin"] =
        isSignedQuantizationVersion(config.version) ? "0" : attributeOr(element, "vmin", "-1");
  }
  return config;
}

CodecConfig defaultCodecConfig(const std::string& type) {
  CodecConfig config;
  config.type = type;
  if (type == "quantization") {
    // The range includes negative values because the version stays at its default "1", which codes
    // the values themselves.
    config.properties = {{"nbit", "8"}, {"vmax", "1"}, {"vmin", "-1"}};
  }
  return config;
}

}  // namespace pavilion::codecs
