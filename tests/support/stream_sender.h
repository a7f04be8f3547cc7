#pragma once
// A sender for player tests: a player configuration and the packets of its
// streams, coded with the stream codecs as an emitter codes them.
//
//   TestSender sender({.audioCodec = "opus"});
//   transport::Player player(sender.configuration(), 0, buffering);
//   player.take_packet(sender.packet(0));   // standard content of frame 0
//
// Standard content of frame n: every audio sample is audioLevel(n), motion
// channel c is motionValue(n, c), every user-data byte is n mod 256.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Serializer.pb.h"
#include "codecs/codec.h"
#include "codecs/codec_info.h"
#include "codecs/create_codec.h"
#include "engine/sample_format.h"

namespace pavilion::test {

struct SenderSpec {
  bool audio = true;
  // "no_compression" or "opus".
  std::string audioCodec = "no_compression";
  int sample_rate = 16000;
  int sampleType = engine::kSampleTypeFloat;
  bool motion = true;
  // "no_compression" or "quantization" (8 bits over [-1, 1]).
  std::string motionCodec = "no_compression";
  std::vector<std::string> channels{"jaw_open", "smile"};
  bool userData = false;
  int user_data_length = 0;
};

class TestSender {
 public:
  explicit TestSender(SenderSpec spec = {}) : spec_(std::move(spec)) {
    codecs::CodecConfig audio = codecConfig(spec_.audioCodec);
    if (audio.type == "opus") audio.properties["sample_rate"] = std::to_string(spec_.sample_rate);
    codecs::CodecConfig motion = codecConfig(spec_.motionCodec);
    if (motion.type == "quantization")
      motion.properties = {{"length", std::to_string(spec_.channels.size())}, {"nbit", "8"}, {"vmax", "1"}, {"vmin", "-1"}};
    Serializer::PlayerConfiguration& config = configurationMessage_;
    config.set_audio_output(spec_.audio);
    config.set_motion_output(spec_.motion);
    config.set_analytics_output(false);
    config.set_user_data_output(spec_.userData);
    codecs::fillCodecInfo(audio, *config.mutable_audio_codec_descriptor());
    codecs::fillCodecInfo(motion, *config.mutable_motion_codec_descriptor());
    codecs::fillCodecInfo(codecConfig("no_compression"), *config.mutable_analytics_codec_descriptor());
    for (const std::string& name : spec_.channels) config.add_motion_channels(name);
    config.set_audio_sample_rate(static_cast<std::uint32_t>(spec_.sample_rate));
    config.set_audio_sample_type(static_cast<std::uint32_t>(spec_.sampleType));
    config.set_user_data_length(static_cast<std::uint32_t>(spec_.user_data_length));
    if (spec_.audio) audioCodec_ = build(audio);
    if (spec_.motion) motionCodec_ = build(motion);
  }

  // The serialised configuration (also when a test left out a required
  // field).
  std::string configuration() const { return configurationMessage_.SerializePartialAsString(); }
  Serializer::PlayerConfiguration& configurationMessage() { return configurationMessage_; }
  const SenderSpec& spec() const { return spec_; }
  std::size_t frameSamples() const { return static_cast<std::size_t>(spec_.sample_rate / 100); }

  static float audioLevel(std::int64_t n) { return static_cast<float>(n % 50 + 1) / 100.0f; }
  static float motionValue(std::int64_t n, std::size_t c) {
    return 0.01f * static_cast<float>(n % 100) + 0.1f * static_cast<float>(c);
  }

  // The frames of the standard content.
  std::vector<float> audioFrame(std::int64_t n) const { return std::vector<float>(frameSamples(), audioLevel(n)); }
  std::vector<float> motionFrame(std::int64_t n) const {
    std::vector<float> values;
    for (std::size_t c = 0; c < spec_.channels.size(); ++c) values.push_back(motionValue(n, c));
    return values;
  }
  std::string userDataFrame(std::int64_t n) const {
    return std::string(static_cast<std::size_t>(spec_.user_data_length), static_cast<char>(n % 256));
  }

  // The packet of frame `index` with the standard content of frame n
  // (index by default).
  std::string packet(std::uint32_t index) { return packet(index, index); }
  std::string packet(std::uint32_t index, std::int64_t n) {
    return packet(index, audioFrame(n), motionFrame(n), userDataFrame(n));
  }
  // A packet with these frames, coded; an empty frame leaves its list empty.
  std::string packet(std::uint32_t index, std::span<const float> audio, std::span<const float> motion,
                     std::string_view userData) {
    Serializer::Packet packet;
    packet.set_frame_index(index);
    if (audioCodec_ && !audio.empty()) *packet.add_audio_data() = encode(*audioCodec_, audio);
    if (motionCodec_ && !motion.empty()) *packet.add_motion_data() = encode(*motionCodec_, motion);
    if (spec_.userData && !userData.empty()) packet.add_user_data_data()->assign(userData);
    return packet.SerializeAsString();
  }

  // The values a receiver decodes from a coded motion frame.
  std::vector<float> decodedMotion(std::span<const float> motion) {
    std::vector<float> values;
    motionCodec_->decode(encode(*motionCodec_, motion), values);
    return values;
  }

 private:
  static codecs::CodecConfig codecConfig(const std::string& type) {
    codecs::CodecConfig config;
    config.type = type;
    return config;
  }
  static std::unique_ptr<codecs::Codec> build(const codecs::CodecConfig& config) {
    std::unique_ptr<codecs::Codec> codec = codecs::createCodec(config);
    if (!codec) throw std::runtime_error("test sender: codec " + config.type + " not built");
    return codec;
  }
  static std::string encode(codecs::Codec& codec, std::span<const float> values) {
    std::string bytes;
    if (!codec.encode(values, bytes)) throw std::runtime_error("test sender: frame not encoded");
    return bytes;
  }

  SenderSpec spec_;
  Serializer::PlayerConfiguration configurationMessage_;
  std::unique_ptr<codecs::Codec> audioCodec_;
  std::unique_ptr<codecs::Codec> motionCodec_;
};

}  // namespace pavilion::test
