#pragma once
// Values as they are: 32-bit IEEE floats, little-endian, one after another.

#include "codecs/codec.h"

namespace pavilion::codecs {

class NoCompressionCodec : public Codec {
 public:
  bool encode(std::span<const float> values, std::string& bytes) override;
  // Refuses a payload whose size is not a whole number of floats.
  bool decode(std::string_view bytes, std::vector<float>& values) override;
};

}  // namespace pavilion::codecs
