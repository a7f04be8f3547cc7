#pragma once
// The interface every stream codec offers: one frame of float values to
// bytes and back, plus named properties.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pavilion::codecs {

class Codec {
 public:
  Codec() = default;
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;
  virtual ~Codec() = default;

  // Encodes one frame of values; `bytes` is replaced by the encoded frame.
  // False when the frame cannot be encoded (then `bytes` holds nothing
  // useful).
  virtual bool encode(std::span<const float> values, std::string& bytes) = 0;

  // Decodes one payload and appends its values to `values`. A payload that
  // does not decode answers false and leaves `values` as it was.
  virtual bool decode(std::string_view bytes, std::vector<float>& values) = 0;

  // Sets one property; false when the key is not one of the codec's
  // properties or the value is refused.
  virtual bool setProperty(const std::string& key, const std::string& value);

  // Reads one property into `value`; false for a key the codec does not know.
  virtual bool getProperty(const std::string& key, std::string& value);
};

}  // namespace pavilion::codecs
