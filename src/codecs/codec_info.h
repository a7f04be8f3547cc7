#pragma once
// A codec configuration as it travels in the player configuration.

#include "Serializer.pb.h"
#include "codecs/codec_config.h"

namespace pavilion::codecs {

// Writes type, version and one key/value entry per property, in key order,
// replacing what `info` held.
void fillCodecInfo(const CodecConfig& config, Serializer::PlayerConfiguration::CodecInfo& info);

// The configuration a codec descriptor describes; a key given twice keeps
// its first value.
CodecConfig codecConfigFromInfo(const Serializer::PlayerConfiguration::CodecInfo& info);

}  // namespace pavilion::codecs
