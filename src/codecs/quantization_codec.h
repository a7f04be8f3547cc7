#pragma once
// Scalar quantisation of motion and analytics channels: every value becomes
// one byte, an index into 2^nbit equal steps between vmin and vmax.
//
// Version "1" codes the values themselves. Versions "2" and "1.1" code
// magnitudes and append, after the `length` magnitude bytes, the positions
// of the negative values, one byte each, in increasing order; a position
// byte can only name one of the first 256 values of a frame.

#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/codec.h"

namespace pavilion::codecs {

// True for the versions that carry signs as a position list.
bool isSignedQuantizationVersion(std::string_view version);

class QuantizationCodec : public Codec {
 public:
  // The most values one frame may have.
  static constexpr int kMaxLength = 1 << 16;

  // Throws std::invalid_argument unless 0 <= nbit <= 8, vmin < vmax,
  // 0 <= length <= kMaxLength and the version is "1", "2" or "1.1".
  QuantizationCodec(float vmin, float vmax, int nbit, std::string version, int length);

  // Exactly `length` values in. Values outside the range are coded as the
  // nearest end of the range.
  bool encode(std::span<const float> values, std::string& bytes) override;
  // An empty payload gives `length` zeros. A payload with the wrong number
  // of value bytes, or with a sign position beyond the frame, is refused.
  bool decode(std::string_view bytes, std::vector<float>& values) override;

  float step() const { return step_; }

 private:
  std::uint8_t indexOf(float value) const;
  float valueOf(std::uint8_t index) const;

  float vmin_;
  float vmax_;
  float step_;
  std::string version_;
  int length_;
  float maxIndex_;
};

}  // namespace pavilion::codecs
