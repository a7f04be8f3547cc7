/*
 * Wraps one libopus encoder and one decoder for a mono stream with a fixed frame size. The
 * constructor creates both or throws; encode and decode then handle one frame per call, and the
 * properties act on the encoder alone. Both libopus objects carry state from frame to frame, so
 * packets must be decoded in stream order, with an empty payload in place of a lost one.
 */
#include "codecs/opus_codec.h"

#include <opus.h>

#include <climits>
#include <stdexcept>

#include "codecs/property_value.h"

namespace pavilion::codecs {

namespace {

// Turns a libopus status into an exception that carries the library's own description. Used only
// while constructing; later failures are reported as false.
void check(int status, const char* what) {
  if (status != OPUS_OK) {
    throw std::runtime_error(std::string("OpusCodec: ") + what + ": " + opus_strerror(status));
  }
}

}  // namespace

// Defined here, where opus.h is included, so the header needs only forward declarations of the
// libopus types.
void OpusCodec::EncoderDeleter::operator()(OpusEncoder* encoder) const {
  opus_encoder_destroy(encoder);
}

void OpusCodec::DecoderDeleter::operator()(OpusDecoder* decoder) const {
  opus_decoder_destroy(decoder);
}

bool OpusCodec::supportsSampleRate(int sampleRate) {
  switch (sampleRate) {
    case 8000:
    case 12000:
    case 16000:
    case 24000:
    case 48000:
      return true;
    default:
      return false;
  }
}

// frameSize_ is in samples: 48000 Hz with 10 ms frames gives 480. The rate itself is checked by
// opus_encoder_create, whose status becomes an exception. If the decoder cannot be created, the
// encoder already held by its unique_ptr is released as the exception leaves.
OpusCodec::OpusCodec(int sampleRate, int frameMs) : frameSize_(sampleRate * frameMs / 1000) {
  if (frameMs != 5 && frameMs != 10 && frameMs != 20 && frameMs != 40 && frameMs != 60) {
    throw std::runtime_error("OpusCodec: frame length not supported by opus");
  }
  int status = OPUS_OK;
  encoder_.reset(opus_encoder_create(sampleRate, 1, OPUS_APPLICATION_VOIP, &status));
  check(status, "encoder not created");
  check(opus_encoder_ctl(encoder_.get(), OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE)), "signal hint refused");
  decoder_.reset(opus_decoder_create(sampleRate, 1, &status));
  check(status, "decoder not created");
}

OpusCodec::~OpusCodec() = default;

bool OpusCodec::encode(std::span<const float> values, std::string& bytes) {
  if (values.size() != static_cast<std::size_t>(frameSize_)) return false;
  // This size is the limit passed to libopus, two bytes per sample, as much as 16-bit PCM would
  // take: 320 bytes for a frame of 160 samples. The string is cut to the real packet size
  // afterwards.
  bytes.resize(2 * static_cast<std::size_t>(frameSize_));
  const int size = opus_encode_float(encoder_.get(), values.data(), frameSize_,
                                     reinterpret_cast<unsigned char*>(bytes.data()),
                                     static_cast<opus_int32>(bytes.size()));
  // Negative results are libopus error codes. Clearing the string keeps the unused buffer from
  // being taken for a packet.
  if (size <= 0) {
    bytes.clear();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  return true;
}

bool OpusCodec::decode(std::string_view bytes, std::vector<float>& values) {
  // The length is passed to libopus as a 32-bit signed integer, so a larger size must be refused
  // before the cast.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const std::size_t start = values.size();
  // Room for one frame is added behind the existing values and libopus writes straight into it; on
  // failure the vector is cut back to start.
  values.resize(start + static_cast<std::size_t>(frameSize_));
  // Without data the decoder conceals the missing frame.
  const auto* data = bytes.empty() ? nullptr : reinterpret_cast<const unsigned char*>(bytes.data());
  const int samples = opus_decode_float(decoder_.get(), data, static_cast<opus_int32>(bytes.size()),
                                        values.data() + start, frameSize_, bytes.empty() ? 1 : 0);
  // A packet that holds less than one frame does not belong to this stream;
  // one that holds more is refused by libopus itself.
  if (samples != frameSize_) {
    values.resize(start);
    return false;
  }
  return true;
}

bool OpusCodec::setProperty(const std::string& key, const std::string& value) {
  const std::optional<int> number = parsePropertyInteger(value);
  if (!number) return false;
  if (key == "bitrate") {
    // No range check here: libopus judges the number, and its refusal becomes false.
    return opus_encoder_ctl(encoder_.get(), OPUS_SET_BITRATE(*number)) == OPUS_OK;
  }
  // A complexity outside 1 to 10 falls through to the final false, just like an unknown key.
  if (key == "complexity" && *number >= 1 && *number <= 10) {
    return opus_encoder_ctl(encoder_.get(), OPUS_SET_COMPLEXITY(*number)) == OPUS_OK;
  }
  return false;
}

bool OpusCodec::getProperty(const std::string& key, std::string& value) {
  opus_int32 current = 0;
  int status = OPUS_UNIMPLEMENTED;
  if (key == "bitrate") {
    status = opus_encoder_ctl(encoder_.get(), OPUS_GET_BITRATE(&current));
  } else if (key == "complexity") {
    status = opus_encoder_ctl(encoder_.get(), OPUS_GET_COMPLEXITY(&current));
  } else {
    return false;
  }
  // value is written only after this test, so a failed read leaves the caller's text unchanged.
  if (status != OPUS_OK) return false;
  value = std::to_string(current);
  return true;
}

}  // namespace pavilion::codecs
