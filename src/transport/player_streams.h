#pragma once
// What a player can play of a sender's streams, read from the sender's
// serialised Serializer.PlayerConfiguration. The configuration comes from
// the network, so every stream is checked before anything is sized from
// it; a stream that fails a check is not played (the reason is logged with
// the player's tag) and the others still are.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/codec.h"

namespace pavilion::transport {

// Limits on what a configuration may ask for.
inline constexpr int kMinPlayerSampleRate = 1000;
inline constexpr int kMaxPlayerSampleRate = 192000;
inline constexpr std::size_t kMaxMotionChannels = 1024;
inline constexpr std::size_t kMaxUserDataLength = 16384;
// The largest Opus packet.
inline constexpr std::size_t kMaxOpusPacketBytes = 1275;

struct PlayerAudioStream {
  // Null when the stream is not played.
  std::unique_ptr<codecs::Codec> codec;
  int sample_rate = 0;
  // The output sample type code and its size in bytes.
  int sampleType = 0;
  std::size_t sampleBytes = 0;
  // Samples and output bytes of one 10 ms frame.
  std::size_t frameSamples = 0;
  std::size_t frameBytes = 0;
  // Longer payloads are refused before decoding.
  std::size_t maxPayload = 0;
};

struct PlayerMotionStream {
  // Null when the stream is not played.
  std::unique_ptr<codecs::Codec> codec;
  std::vector<std::string> channels;
  std::size_t maxPayload = 0;
};

struct PlayerStreams {
  // The configuration parsed (every required field present).
  bool parsed = false;
  PlayerAudioStream audio;
  PlayerMotionStream motion;
  bool userData = false;
  std::size_t user_data_length = 0;

  bool audioPresent() const { return audio.codec != nullptr; }
  bool motionPresent() const { return motion.codec != nullptr; }
};

// Parses and checks the configuration; logs at ERROR why it or a stream is
// refused.
PlayerStreams readPlayerStreams(std::string_view configuration);

}  // namespace pavilion::transport
