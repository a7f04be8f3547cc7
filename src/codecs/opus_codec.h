#pragma once
// Mono speech audio through libopus: one frame of float samples per packet.

#include <memory>

#include "codecs/codec.h"

struct OpusEncoder;
struct OpusDecoder;

namespace pavilion::codecs {

class OpusCodec : public Codec {
 public:
  // The sample rates libopus codes.
  static bool supportsSampleRate(int sampleRate);

  // An encoder and a decoder for one channel at `sampleRate` (one of the
  // supported rates), tuned for voice over IP, with frames of `frameMs`
  // milliseconds (5, 10, 20, 40 or 60). Throws std::runtime_error when the
  // rate or the frame length is refused.
  OpusCodec(int sampleRate, int frameMs);
  ~OpusCodec() override;

  // Exactly one frame of samples in, one Opus packet out.
  bool encode(std::span<const float> values, std::string& bytes) override;
  // One Opus packet back to exactly one frame of samples. An empty payload
  // stands for a lost packet: libopus conceals it.
  bool decode(std::string_view bytes, std::vector<float>& values) override;
  // "bitrate" (bits per second) and "complexity" (1 to 10).
  bool setProperty(const std::string& key, const std::string& value) override;
  bool getProperty(const std::string& key, std::string& value) override;

  int frameSize() const { return frameSize_; }

 private:
  struct EncoderDeleter {
    void operator()(OpusEncoder* encoder) const;
  };
  struct DecoderDeleter {
    void operator()(OpusDecoder* decoder) const;
  };

  std::unique_ptr<OpusEncoder, EncoderDeleter> encoder_;
  std::unique_ptr<OpusDecoder, DecoderDeleter> decoder_;
  int frameSize_;
};

}  // namespace pavilion::codecs
