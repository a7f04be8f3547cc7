// Player configurations and packets come from the network: what is wrong
// is refused or filled in with a logged reason, and the player keeps
// playing what is valid.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "Serializer.pb.h"
#include "transport/player.h"
#include "support/player_checks.h"
#include "support/log_capture.h"
#include "support/stream_sender.h"

namespace pavilion::test {
namespace {

using transport::Player;
using transport::PlayerCounters;

// Two tables drive most of these tests: one spoils a configuration before the player is built, the
// other slips one bad packet in among good ones. A row says which streams must survive and what
// the log must contain. TestSender provides the packets and also the content expected for each
// frame, so output is compared step by step. With a jitter depth of 0, playback starts on the
// first step after packets arrive, and each 10 ms step then plays one frame, so step n hands out
// frame n.
constexpr transport::PlayerBuffering kNoJitter{.jitter_buffer_ms = 0, .input_buffer_sec = 0.3};
constexpr int kUserDataLength = 4;

// All three streams are switched on, so a stream absent from the output was refused and not merely
// left out.
SenderSpec fullSpec() { return {.userData = true, .user_data_length = kUserDataLength}; }

// --- configurations ---------------------------------------------------------

struct ConfigurationCase {
  const char* name;
  std::function<void(Serializer::PlayerConfiguration&)> change;
  // Which streams must still be present and play after the change.
  bool audio, motion, userData;
  // A fragment searched for within the whole log, so the text around it is free to vary.
  const char* logged;
};

// Earlier properties are dropped first, so the codec has exactly the ones listed by the case, or
// none.
void setCodec(Serializer::PlayerConfiguration::CodecInfo& info, const std::string& type,
              std::vector<std::pair<std::string, std::string>> properties = {}) {
  info.set_type(type);
  info.clear_properties();
  for (const auto& [key, value] : properties) {
    auto* property = info.add_properties();
    property->set_key(key);
    property->set_value(value);
  }
}

// A row spoils one stream and expects the other two to go on. The first field becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
const ConfigurationCase kConfigurationCases[] = {
    {"UnknownAudioCodec", [](auto& c) { setCodec(*c.mutable_audio_codec_descriptor(), "mp3"); }, false, true, true,
     "the audio codec \"mp3\" cannot be built; the audio stream is not played."},
    {"UnknownMotionCodec", [](auto& c) { setCodec(*c.mutable_motion_codec_descriptor(), "zip"); }, true, false, true,
     "the motion codec \"zip\" cannot be built"},
    {"ZeroSampleRate", [](auto& c) { c.set_audio_sample_rate(0); }, false, true, true, "audio_sample_rate 0 is not"},
    {"HugeSampleRate", [](auto& c) { c.set_audio_sample_rate(4000000000u); }, false, true, true,
     "audio_sample_rate 4000000000 is not"},
    {"RateOfPartFrames", [](auto& c) { c.set_audio_sample_rate(22050); }, false, true, true,
     "audio_sample_rate 22050 is not"},
    {"UnknownSampleType", [](auto& c) { c.set_audio_sample_type(9); }, false, true, true,
     "audio_sample_type 9 is not a sample type code"},
    {"OpusAtAnotherRate",
     [](auto& c) { setCodec(*c.mutable_audio_codec_descriptor(), "opus", {{"sample_rate", "48000"}}); }, false, true,
     true, "the audio codec's sample_rate \"48000\" does not match 16000"},
    {"UserDataOfMillionsOfBytes", [](auto& c) { c.set_user_data_length(5000000); }, true, true, false,
     "user_data_length 5000000 is more than"},
    {"TooManyMotionChannels",
     [](auto& c) {
       // These are added to the two channels the sender already has.
       for (int i = 0; i < 5000; ++i) c.add_motion_channels("c" + std::to_string(i));
     },
     true, false, true, "motion channels are more than"},
    {"QuantisationOfAnotherLength",
     [](auto& c) {
       // Only the length disagrees with the two channels here. The next row has the right length
       // and an nbit of 99, so the two rows reach different refusals.
       setCodec(*c.mutable_motion_codec_descriptor(), "quantization",
                {{"length", "3"}, {"nbit", "8"}, {"vmax", "1"}, {"vmin", "-1"}});
     },
     true, false, true, "the motion codec's length \"3\" does not match 2"},
    {"QuantisationOfNinetyNineBits",
     [](auto& c) {
       setCodec(*c.mutable_motion_codec_descriptor(), "quantization",
                {{"length", "2"}, {"nbit", "99"}, {"vmax", "1"}, {"vmin", "-1"}});
     },
     true, false, true, "the motion codec \"quantization\" cannot be built"},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ConfigurationCase& c, std::ostream* out) { *out << c.name; }

class PlayerConfigurationInput : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(PlayerConfigurationInput, RefusesTheStreamAndPlaysTheOthers) {
  const ConfigurationCase& c = GetParam();
  TestSender sender(fullSpec());
  // The change must come before configuration() is called, since the player gets only the bytes
  // and decides in its constructor which streams to refuse.
  c.change(sender.configurationMessage());
  CapturedLog log;
  transport::Player player(sender.configuration(), 0, kNoJitter);
  EXPECT_NE(log.finish().find(c.logged), std::string::npos) << log.finish();
  EXPECT_EQ(player.output().audioPresent, c.audio);
  EXPECT_EQ(player.output().motionPresent, c.motion);
  EXPECT_EQ(player.output().userDataPresent, c.userData);
  // Without a motion stream there is no motion object at all, which is why the loop below reads
  // motion only when c.motion is set.
  EXPECT_EQ(player.motion() != nullptr, c.motion);

  // One packet more than the steps played: after step n the motion stands at frame n + 1, so the
  // third step needs frame 3.
  for (std::uint32_t n = 0; n < 4; ++n) player.take_packet(sender.packet(n));
  for (std::int64_t n = 0; n < 3; ++n) {
    EXPECT_EQ(player.advance(10.0), 10.0);
    // A refused audio stream gives an empty vector, not silence, yet the step still returns its
    // full 10 ms: the clock runs without audio.
    EXPECT_EQ(floatAudio(player), c.audio ? std::vector<float>(160, TestSender::audioLevel(n)) : std::vector<float>{});
    if (c.motion) {
      // The audio of step n covers frame n, while motion is read at the end of the step: after the
      // first 10 ms it has reached the value of frame 1.
      EXPECT_FLOAT_EQ(static_cast<float>(motionAt(player, 0)), TestSender::motionValue(n + 1, 0));
    }
    const std::string userData(player.output().userData.begin(), player.output().userData.end());
    EXPECT_EQ(userData, c.userData ? sender.userDataFrame(n) : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerConfigurationInput, ::testing::ValuesIn(kConfigurationCases),
                         [](const auto& info) { return info.param.name; });

TEST(PlayerConfiguration, ThatDoesNotParseGivesAPlayerWithoutStreams) {
  TestSender sender(fullSpec());
  // Protobuf refuses to parse a message that lacks a required field, so the intact audio and
  // motion descriptors do not save their streams.
  sender.configurationMessage().clear_user_data_length();  // a required field
  for (const std::string& bytes : {sender.configuration(), std::string("garbage"), std::string()}) {
    CapturedLog log;
    transport::Player player(bytes, 0, kNoJitter);
    EXPECT_NE(log.finish().find("[DERIR::Player] : unable to parse player_configuration"), std::string::npos);
    // The packet itself is well formed and comes from a sender with a complete configuration; a
    // player without streams must still take it without disturbing the steps.
    player.take_packet(TestSender(fullSpec()).packet(0));
    EXPECT_EQ(player.advance(10.0), 10.0);
    EXPECT_FALSE(player.output().audioPresent || player.output().motionPresent ||
                 player.output().userDataPresent);
    EXPECT_TRUE(player.output().audio.empty());
  }
}

// --- packets ----------------------------------------------------------------

struct PacketCase {
  const char* name;
  // The bad packet, given after the good packets 0 to 4.
  std::function<std::string(TestSender&)> bad;
  // The bad packet stands in for packet 5, which is then not sent.
  bool replacesFive;
  // Frame 5 is played as lost: silent audio, motion filled in, user data
  // of frame 4 repeated.
  bool audioLost, motionLost, userDataLost;
  // A pointer to member lets the row name the counter that must rise. The test also uses it to
  // tell a refused packet, for which take_packet returns false, from one that is absorbed.
  std::uint64_t transport::PlayerCounters::*counter;
  const char* logged;
};

// Starts from the sender's valid packet and changes it after parsing, so the result can still be
// read and only the chosen field is damaged.
std::string packetWith(std::uint32_t index, const std::function<void(Serializer::Packet&)>& change, TestSender& sender) {
  Serializer::Packet packet;
  packet.ParseFromString(sender.packet(index));
  change(packet);
  return packet.SerializeAsString();
}

// The four flags are replacesFive, audioLost, motionLost and userDataLost. A truncated packet
// loses all three streams because none of it can be read; damage to one field costs only that
// stream's frame. Rows with replacesFive false leave frame 5 to be sent normally.
const PacketCase kPacketCases[] = {
    {"Empty", [](TestSender&) { return std::string(); }, false, false, false, false, &transport::PlayerCounters::refused,
     "Player: unable to parse input packet; it is dropped."},
    {"Truncated", [](TestSender& s) { std::string p = s.packet(5); return p.substr(0, p.size() / 2); }, true, true,
     true, true, &transport::PlayerCounters::refused, "Player: unable to parse input packet"},
    {"Garbage", [](TestSender&) { return std::string(64, '\xff'); }, false, false, false, false,
     &transport::PlayerCounters::refused, "Player: unable to parse input packet"},
    {"Oversized", [](TestSender&) { return std::string(300 * 1024, '\0'); }, false, false, false, false,
     &transport::PlayerCounters::refused, "bytes is larger than"},
    {"LargestFrameIndex", [](TestSender& s) { return s.packet(0xffffffffu, 77); }, false, false, false, false,
     &transport::PlayerCounters::unconfirmed, "is far from the stream"},
    {"JumpOfMillions", [](TestSender& s) { return s.packet(5000000u, 77); }, false, false, false, false,
     &transport::PlayerCounters::unconfirmed, "is far from the stream"},
    {"AudioOfAnotherLength",
     [](TestSender& s) { return s.packet(5, std::vector<float>(100, 0.5f), s.motionFrame(5), s.userDataFrame(5)); },
     true, true, false, false, &transport::PlayerCounters::badAudio, "does not decode to one frame; silence is played"},
    {"AudioBeyondAnyFrame",
     [](TestSender& s) { return packetWith(5, [](auto& p) { p.set_audio_data(0, std::string(100000, 'a')); }, s); },
     true, true, false, false, &transport::PlayerCounters::badAudio, "is larger than any audio frame"},
    {"AudioMissing", [](TestSender& s) { return packetWith(5, [](auto& p) { p.clear_audio_data(); }, s); }, true,
     true, false, false, &transport::PlayerCounters::badAudio, "unable to decode audio"},
    {"MotionOfAnotherLength",
     [](TestSender& s) { return s.packet(5, s.audioFrame(5), std::vector<float>{0.1f, 0.2f, 0.3f}, s.userDataFrame(5)); },
     true, false, true, false, &transport::PlayerCounters::badMotion, "does not decode to one value per channel"},
    {"MotionNotFinite",
     [](TestSender& s) {
       // One bad value out of two is enough to spoil the frame's motion, while its audio and user
       // data still play.
       const std::vector<float> motion{std::numeric_limits<float>::quiet_NaN(), 0.2f};
       return s.packet(5, s.audioFrame(5), motion, s.userDataFrame(5));
     },
     true, false, true, false, &transport::PlayerCounters::badMotion, "holds values that are not finite"},
    {"MotionMissing", [](TestSender& s) { return packetWith(5, [](auto& p) { p.clear_motion_data(); }, s); }, true,
     false, true, false, &transport::PlayerCounters::badMotion, "is missing; the frame is filled in"},
    {"UserDataOfAnotherLength",
     [](TestSender& s) { return s.packet(5, s.audioFrame(5), s.motionFrame(5), "abc"); }, true, false, false, true,
     &transport::PlayerCounters::badUserData, "user data of 3 bytes instead of 4"},
};

void PrintTo(const PacketCase& c, std::ostream* out) { *out << c.name; }

class PlayerPacketInput : public ::testing::TestWithParam<PacketCase> {};

TEST_P(PlayerPacketInput, IsAbsorbedAndPlaybackGoesOn) {
  const PacketCase& c = GetParam();
  TestSender sender(fullSpec());
  transport::Player player(sender.configuration(), 0, kNoJitter);
  // Nothing is played until all packets are in, so when frame 5 comes up its successor has arrived
  // and motion can be filled in from both sides.
  for (std::uint32_t n = 0; n < 5; ++n) player.take_packet(sender.packet(n));
  {
    CapturedLog log;
    // Only a packet that cannot be read is refused; the others are a
    // network's usual losses, or damage within a readable packet.
    EXPECT_EQ(player.take_packet(c.bad(sender)), c.counter != &transport::PlayerCounters::refused);
    EXPECT_NE(log.finish().find(c.logged), std::string::npos) << log.finish();
  }
  // Exactly one: the damage is counted once, under the counter the row names.
  EXPECT_EQ(player.counters().*c.counter, 1u);
  // When the bad packet stood in for frame 5, sending the real one as well would hide the loss, so
  // the stream resumes at 6.
  for (std::uint32_t n = c.replacesFive ? 6 : 5; n < 10; ++n) player.take_packet(sender.packet(n));
  // Ten frames of 10 ms in both cases, because a lost frame still takes up its time.
  EXPECT_DOUBLE_EQ(player.receivedMs(), 100.0);

  for (std::int64_t n = 0; n < 10; ++n) {
    ASSERT_EQ(player.advance(10.0), 10.0);
    const bool lost = n == 5;
    const float audio = lost && c.audioLost ? 0.0f : TestSender::audioLevel(n);
    EXPECT_EQ(floatAudio(player), std::vector<float>(160, audio)) << "frame " << n;
    const std::string userData(player.output().userData.begin(), player.output().userData.end());
    // For damaged user data, step 5 repeats the text of frame 4 and step 6 is back to its own.
    EXPECT_EQ(userData, sender.userDataFrame(lost && c.userDataLost ? 4 : n)) << "frame " << n;
  }
  // The motion of frame 5, halfway between its neighbours when filled in.
  std::lock_guard lock(player.motionLock());
  const float expected = c.motionLost ? (TestSender::motionValue(4, 0) + TestSender::motionValue(6, 0)) / 2.0f
                                       : TestSender::motionValue(5, 0);
  // Playback has already moved past frame 5, so its value is looked up by channel and frame index
  // instead of at the current position.
  EXPECT_FLOAT_EQ(static_cast<float>(player.motion()->value(0, 5)), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerPacketInput, ::testing::ValuesIn(kPacketCases),
                         [](const auto& info) { return info.param.name; });

TEST(PlayerInput, StepsThatAreNotDurationsHandOutNothing) {
  TestSender sender;
  transport::Player player(sender.configuration(), 0, kNoJitter);
  // A single frame has arrived, so a step that handed out audio by mistake would have some to
  // give.
  player.take_packet(sender.packet(0));
  for (double step : {-5.0, std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(player.advance(step), 0.0) << step;
    EXPECT_TRUE(player.output().audio.empty()) << step;
  }
  // Positive infinity is limited to the longest step, while the negative and NaN steps above
  // return 0.
  EXPECT_EQ(player.advance(std::numeric_limits<double>::infinity()), transport::Player::kMaxStepMs);
  // 16000 samples at 16000 Hz are one second, though only 160 were received: the output covers the
  // whole limited step.
  EXPECT_EQ(floatAudio(player).size(), 16000u);
}

}  // namespace
}  // namespace pavilion::test
