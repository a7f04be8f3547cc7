/*
 * Quantises a frame of floats to one byte per value and restores approximate values from it. The
 * constructor derives the step width and highest index that indexOf and valueOf share, so both
 * ends of a stream need the same range, bit count, version and length. For signed versions encode
 * codes magnitudes and then lists the negative positions, and decode negates the values at those
 * positions.
 */
#include "codecs/quantization_codec.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pavilion::codecs {

namespace {

// A sign position is one byte.
constexpr std::size_t kSignPositions = 256;

}  // namespace

// codecConfigFromElement asks this too, to start the range at 0, so a new signed version has to be
// added here for both to agree.
bool isSignedQuantizationVersion(std::string_view version) {
  return version == "2" || version == "1.1";
}

QuantizationCodec::QuantizationCodec(float vmin, float vmax, int nbit, std::string version,
                                     int length)
    : vmin_(vmin), vmax_(vmax), version_(std::move(version)), length_(length) {
  if (nbit < 0 || nbit > 8) {
    throw std::invalid_argument("QuantizationCodec: nbit must be between 0 and 8");
  }
  // Written as a negation so that a NaN bound is refused as well; the second test catches a range
  // whose width overflows a float.
  if (!(vmin < vmax) || !std::isfinite(vmax - vmin)) {
    throw std::invalid_argument("QuantizationCodec: vmax must be above vmin");
  }
  if (length < 0 || length > kMaxLength) {
    throw std::invalid_argument("QuantizationCodec: length out of range (" +
                                std::to_string(length) + ")");
  }
  if (version_ != "1" && !isSignedQuantizationVersion(version_)) {
    throw std::invalid_argument("QuantizationCodec: version not supported (" + version_ + ")");
  }
  // With 8 bits over [-1, 1] there are 256 levels, the step is 2 / 256 = 0.0078125 and the highest
  // index is 255. With 0 bits there is one level, and every value decodes to the middle of the
  // range.
  const float levels = static_cast<float>(1 << nbit);
  step_ = (vmax_ - vmin_) / levels;
  maxIndex_ = levels - 1.0f;
}

// Over [-1, 1] with 8 bits, 0.0 gives floor(1 / 0.0078125) = 128. The top end 1.0 gives 256, which
// maxIndex_ brings down to 255. Clamping comes before the cast because converting an out-of-range
// float to an integer is undefined.
std::uint8_t QuantizationCodec::indexOf(float value) const {
  const float index = std::floor((value - vmin_) / step_);
  // The negated test also sends NaN to the bottom of the range.
  if (!(index > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(index, maxIndex_));
}

// Restores the middle of the step, so a value inside the range is off by about half a step at
// most: index 128 over [-1, 1] with 8 bits gives 0.00390625, not 0.
float QuantizationCodec::valueOf(std::uint8_t index) const {
  return static_cast<float>(index) * step_ + step_ / 2.0f + vmin_;
}

// For version "2" with 8 bits over [0, 1], the frame 0.5, -0.25, -1 becomes the indices 128, 64,
// 255 followed by the positions 1 and 2, five bytes in all.
bool QuantizationCodec::encode(std::span<const float> values, std::string& bytes) {
  bytes.clear();
  if (values.size() != static_cast<std::size_t>(length_)) return false;
  const bool withSigns = isSignedQuantizationVersion(version_);
  bytes.reserve(values.size());
  for (const float value : values) {
    bytes.push_back(static_cast<char>(indexOf(withSigns ? std::fabs(value) : value)));
  }
  if (withSigns) {
    // A negative value beyond the first 256 cannot be named by a position
    // byte; it travels as its magnitude.
    const std::size_t named = std::min(values.size(), kSignPositions);
    for (std::size_t i = 0; i < named; ++i) {
      if (values[i] < 0.0f) bytes.push_back(static_cast<char>(i));
    }
  }
  return true;
}

bool QuantizationCodec::decode(std::string_view bytes, std::vector<float>& values) {
  const auto length = static_cast<std::size_t>(length_);
  // Handled before the size check, which would otherwise refuse an empty payload for any length
  // above 0.
  if (bytes.empty()) {
    values.insert(values.end(), length, 0.0f);
    return true;
  }
  const bool withSigns = isSignedQuantizationVersion(version_);
  // Signed payloads may be longer than the frame, since the number of positions varies; version
  // "1" must match exactly. This also guarantees that substr(length) below starts within the
  // payload.
  if (withSigns ? bytes.size() < length : bytes.size() != length) return false;
  const std::string_view positions = bytes.substr(length);
  const auto beyondFrame = [length](char p) { return static_cast<std::uint8_t>(p) >= length; };
  // All positions are checked before anything is appended, so a refusal leaves values unchanged
  // and the indexing in the last loop stays inside the new frame.
  if (std::any_of(positions.begin(), positions.end(), beyondFrame)) return false;

  // Positions count from the start of this frame, not from the start of the vector, which may
  // already hold earlier values.
  const std::size_t start = values.size();
  for (const char byte : bytes.substr(0, length)) {
    values.push_back(valueOf(static_cast<std::uint8_t>(byte)));
  }
  for (const char p : positions) {
    float& value = values[start + static_cast<std::uint8_t>(p)];
    value = -value;
  }
  return true;
}

}  // namespace pavilion::codecs
