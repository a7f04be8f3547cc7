/*
 * Turns a sender's serialised configuration into the set of streams a player can play. After the
 * parse, each requested stream goes to its own check, and a refusal there logs and leaves the
 * other streams alone. The audio and motion readers check ranges first, then compare the codec
 * descriptor with the configuration, then build the codec. The remaining fields are filled in only
 * once a codec exists, so a null codec goes with default fields. User data has no codec and is
 * marked by a flag.
 */
#include "transport/player_streams.h"

#include <algorithm>
#include <climits>

#include "Serializer.pb.h"
#include "codecs/codec_info.h"
#include "codecs/create_codec.h"
#include "codecs/message_parsing.h"
#include "codecs/property_value.h"
#include "engine/frame_clock.h"
#include "engine/sample_format.h"
#include "transport/log_categories.h"

namespace pavilion::transport {

namespace {


using CodecInfo = Serializer::PlayerConfiguration::CodecInfo;

void refuse(const char* stream, const std::string& reason) {
  PAV_LOG_TO(kPlayerLog, Error) << reason << "; the " << stream << " stream is not played.";
}

// False, logged, when the descriptor names a property `key` whose value is
// not `expected`.
bool propertyMatches(const codecs::CodecConfig& config, const char* key, long long expected, const char* stream) {
  const auto found = config.properties.find(key);
  // A descriptor may leave the property out; only a stated value can contradict the configuration.
  if (found == config.properties.end()) return true;
  const std::optional<int> value = codecs::parsePropertyInteger(found->second);
  // A value that does not parse as an integer falls through and is refused like a wrong one.
  if (value && *value == expected) return true;
  refuse(stream, std::string("the ") + stream + " codec's " + key + " \"" + found->second + "\" does not match " +
                     std::to_string(expected));
  return false;
}

// Passes the null of a failed build on to the caller after logging it, so callers only have to
// return.
std::unique_ptr<codecs::Codec> buildCodec(const CodecInfo& info, const char* stream) {
  std::unique_ptr<codecs::Codec> codec = codecs::createCodec(codecs::codecConfigFromInfo(info));
  if (!codec) refuse(stream, std::string("the ") + stream + " codec \"" + info.type() + "\" cannot be built");
  return codec;
}

void readAudio(const Serializer::PlayerConfiguration& configuration, PlayerAudioStream& audio) {
  const std::uint32_t rate = configuration.audio_sample_rate();
  // The rate must divide evenly into frames: at 100 frames a second 44100 gives 441 samples, while
  // 22050 would give 220.5 and is refused.
  if (rate < kMinPlayerSampleRate || rate > kMaxPlayerSampleRate || rate % engine::kFramesPerSecond != 0) {
    refuse("audio", "audio_sample_rate " + std::to_string(rate) + " is not a rate of whole 10 ms frames from " +
                        std::to_string(kMinPlayerSampleRate) + " to " + std::to_string(kMaxPlayerSampleRate) +
                        " Hz");
    return;
  }
  const std::uint32_t type = configuration.audio_sample_type();
  // The code arrives unsigned, so one above INT_MAX is given size 0 instead of being cast, and is
  // refused below together with the unknown codes.
  const std::size_t sampleBytes = type <= INT_MAX ? engine::bytesPerSample(static_cast<int>(type)) : 0;
  if (sampleBytes == 0) {
    refuse("audio", "audio_sample_type " + std::to_string(type) + " is not a sample type code (0 to 4)");
    return;
  }
  // For example, 48000 Hz gives 480 samples per frame. The descriptor's length, when stated, has
  // to equal this number.
  const std::size_t frameSamples = rate / engine::kFramesPerSecond;
  const codecs::CodecConfig config = codecs::codecConfigFromInfo(configuration.audio_codec_descriptor());
  if (!propertyMatches(config, "sample_rate", rate, "audio") ||
      !propertyMatches(config, "length", static_cast<long long>(frameSamples), "audio"))
    return;
  audio.codec = buildCodec(configuration.audio_codec_descriptor(), "audio");
  if (!audio.codec) return;
  audio.sample_rate = static_cast<int>(rate);
  audio.sampleType = static_cast<int>(type);
  audio.sampleBytes = sampleBytes;
  audio.frameSamples = frameSamples;
  audio.frameBytes = frameSamples * sampleBytes;
  // Room for raw floats or the largest Opus packet, whichever is bigger: 480 samples give 1920
  // bytes, while 160 samples need only 640 and get 1275.
  audio.maxPayload = std::max(frameSamples * sizeof(float), kMaxOpusPacketBytes);
}

// The payload limit grows with the channel count: 50 channels give 306 bytes (50 + 256), 100 give
// 400 (100 floats).
void readMotion(const Serializer::PlayerConfiguration& configuration, PlayerMotionStream& motion) {
  const auto channels = static_cast<std::size_t>(configuration.motion_channels_size());
  // Tested before the channel names are copied, so an oversized list costs no further allocation
  // here.
  if (channels > kMaxMotionChannels) {
    refuse("motion", std::to_string(channels) + " motion channels are more than " +
                         std::to_string(kMaxMotionChannels));
    return;
  }
  const codecs::CodecConfig config = codecs::codecConfigFromInfo(configuration.motion_codec_descriptor());
  if (!propertyMatches(config, "length", static_cast<long long>(channels), "motion")) return;
  motion.codec = buildCodec(configuration.motion_codec_descriptor(), "motion");
  if (!motion.codec) return;
  motion.channels.assign(configuration.motion_channels().begin(), configuration.motion_channels().end());
  // Quantised frames of the signed versions carry up to 256 sign positions.
  motion.maxPayload = std::max(channels * sizeof(float), channels + 256);
}

}  // namespace

PlayerStreams readPlayerStreams(std::string_view bytes) {
  PlayerStreams streams;
  Serializer::PlayerConfiguration configuration;
  // On failure the caller gets the defaults: parsed is false and no stream is present.
  if (!codecs::parseCompleteMessage(configuration, bytes)) {
    PAV_LOG_TO(kPlayerLog, Error) << "unable to parse player_configuration";
    return streams;
  }
  streams.parsed = true;
  PAV_LOG_TO(kPlayerLog, Debug) << "player_configuration packet received and parsed successfully.";
  if (configuration.audio_output()) readAudio(configuration, streams.audio);
  if (configuration.motion_output()) readMotion(configuration, streams.motion);
  if (configuration.user_data_output()) {
    const std::uint32_t length = configuration.user_data_length();
    // The limit itself is accepted, and so is 0, which leaves user data switched on with empty
    // frames.
    if (length > kMaxUserDataLength) {
      refuse("user data", "user_data_length " + std::to_string(length) + " is more than " +
                              std::to_string(kMaxUserDataLength) + " bytes per frame");
    } else {
      streams.userData = true;
      streams.user_data_length = length;
    }
  }
  return streams;
}

}  // namespace pavilion::transport
