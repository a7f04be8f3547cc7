#pragma once
// The description of one stream codec: its type word, format version and
// properties, as read from the emitter's configuration file and as carried
// in the player configuration.

#include <map>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

namespace pavilion::codecs {

struct CodecConfig {
  // Property name to value text, in key order.
  std::map<std::string, std::string> properties;
  // "opus", "quantization" or "no_compression".
  std::string type;
  std::string version = "1";

  bool operator==(const CodecConfig&) const = default;
};

// Reads a codec element of the emitter configuration: attributes "type" and
// "version" ("1" when absent); for "opus" the "bitrate" and "complexity"
// attributes when they are present and not "0"; for "quantization" "nbit",
// "vmax" and "vmin" (defaults "8", "1", "-1"; vmin is "0" for the signed
// versions "2" and "1.1").
CodecConfig codecConfigFromElement(const tinyxml2::XMLElement& element);

// The configuration used when the emitter file names none: version "1", and
// for "quantization" 8 bits over [-1, 1].
CodecConfig defaultCodecConfig(const std::string& type);

}  // namespace pavilion::codecs
