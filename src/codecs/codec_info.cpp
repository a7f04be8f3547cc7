/*
 * Converts a codec configuration to and from its protobuf descriptor, so that a configuration
 * written by one function is read back equal by the other.
 */
#include "codecs/codec_info.h"

namespace pavilion::codecs {

void fillCodecInfo(const CodecConfig& config, Serializer::PlayerConfiguration::CodecInfo& info) {
  // add_properties appends, so without clearing, a reused message would keep its old entries in
  // front of the new ones.
  info.Clear();
  info.set_type(config.type);
  info.set_version(config.version);
  for (const auto& [key, value] : config.properties) {
    auto* property = info.add_properties();
    property->set_key(key);
    property->set_value(value);
  }
}

CodecConfig codecConfigFromInfo(const Serializer::PlayerConfiguration::CodecInfo& info) {
  CodecConfig config;
  config.type = info.type();
  // Assigned unconditionally: the "1" that CodecConfig starts with is not a fallback here.
  config.version = info.version();
  for (const auto& property : info.properties()) {
    config.properties.emplace(property.key(), property.value());
  }
  return config;
}

}  // namespace pavilion::codecs
