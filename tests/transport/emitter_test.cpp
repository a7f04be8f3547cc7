// The emitter on its own: codecs by the packet-callback setting and its
// file, one packet per step, frame indexes, the decoding configuration with
// and without a rig, and the failures it reports.

#include "transport/emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "codecs/no_compression_codec.h"
#include "codecs/opus_codec.h"
#include "engine/stream_settings.h"
#include "support/emitter_harness.h"
#include "rig/control_rig.h"
#include "rig/control_rig_root.h"
#include "support/archive_builder.h"
#include "support/decoded_configuration.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

using transport::Emitter;

// Text of a rig that loads; the rig tests archive it as face.ctr. Its version counts: a rig marked
// 20 is refused further down, while this one marked 51 is accepted.
constexpr const char* kRig = R"(<control_rig pavilion_version="51">
  <muscle_rig speech_speed_factor="1.5">
    <muscle_array name="muscles"/>
    <function_group name="functions"/>
  </muscle_rig>
</control_rig>)";

// A sine of amplitude 0.3 that starts at phase zero on every call, so frames made by repeated
// calls are copies of each other, not a continuing wave. For 160 samples at 16000 Hz a 300 Hz tone
// completes exactly 3 periods and the copies join smoothly; 440 Hz gives 4.4 periods and would
// jump at the seam.
std::vector<float> tone(std::size_t count, double hz, int rate) {
  std::vector<float> samples(count);
  for (std::size_t n = 0; n < count; ++n)
    samples[n] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * hz * double(n) / rate));
  return samples;
}

// Goes by the string's length, so zero bytes inside a payload are kept, and turns each char into 0
// … 255 whether or not char is signed.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Writes the rig back to XML so that two rigs can be compared as text. The root is dereferenced
// unchecked, so a caller must know the rig has one.
std::string rigText(const rig::ControlRig& rig) {
  tinyxml2::XMLDocument document;
  // The node is created from this same document because tinyxml2 inserts only nodes that belong to
  // the document they are added to.
  document.InsertEndChild(rig.root()->toXml(document));
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  return printer.CStr();
}

class EmitterTest : public ::testing::Test {
 protected:
  // gtest constructs the fixture anew for each test, so this registration runs repeatedly within
  // one process, and settings_ starts from its defaults every time.
  EmitterTest() { catalog::registerBuiltinTypes(); }

  // The emitter the resource manager builds from these resources and
  // settings_.
  std::unique_ptr<transport::Emitter> build(const ArchiveEntries& entries) const {
    // An archive without any *.emitter entry still yields an emitter, as the rig tests rely on;
    // null is what an entry that cannot be read gives. The settings are passed on at the call, so
    // a test must change settings_ before building.
    resources::ResourceSet resources;
    resources.add(archiveOf(entries));
    return engine::EngineContext(std::move(resources), settings_).load<transport::Emitter>("*.emitter");
  }
  // An engine context without resources, with settings_.
  engine::EngineContext context() const { return engine::EngineContext(resources::ResourceSet(), settings_); }

  // Handed to the engine context by build() and context(), and given once more to describe(), so a
  // test that changes it between those calls mixes two configurations.
  engine::StreamSettings settings_;
};

TEST_F(EmitterTest, SelfConnectedPacketsCarryRawFloats) {
  // Must be set before context() is called: the codecs are already chosen when the constructor
  // returns, as the loop below checks them with nothing connected.
  settings_.packetCallbackPresent = false;
  transport::Emitter emitter(context());
  for (auto stream : {transport::Emitter::Motion, transport::Emitter::Audio, transport::Emitter::Analytics})
    EXPECT_EQ(emitter.codecConfig(stream).type, "no_compression");
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Motion, 3, {"jaw", "lip", "brow"});
  // Two of these values lie outside -1 … 1 and would not survive quantisation over that range. As
  // raw floats they take 3 × 4 = 12 bytes, and the comparison after decoding can be exact.
  const std::vector<float> frame{0.5f, -1.25f, 3.0f};
  harness.feed(transport::Emitter::Motion, frame);
  harness.step();

  ASSERT_EQ(harness.packets().size(), 1u);
  const Serializer::Packet& packet = harness.packets()[0];
  ASSERT_EQ(packet.motion_data_size(), 1);
  EXPECT_EQ(packet.motion_data(0).size(), 12u);
  std::vector<float> decoded;
  ASSERT_TRUE(codecs::NoCompressionCodec().decode(packet.motion_data(0), decoded));
  EXPECT_EQ(decoded, frame);
}

TEST_F(EmitterTest, WithoutFileANetworkedSenderCodesOpusAndEightBitQuantisation) {
  settings_.packetCallbackPresent = true;
  transport::Emitter emitter(context());
  EmitterHarness harness(emitter);
  // The stream widths given here matter: the motion codec's length of 4 below is the width of the
  // connected motion stream, and Opus's 160 samples are 10 ms at 16000 Hz.
  harness.connect(transport::Emitter::Audio, 160);
  harness.connect(transport::Emitter::Motion, 4);

  // The cast tells a real Opus codec from one merely described as such, and gives access to its
  // frame size, which the configuration does not list.
  const auto* opus = dynamic_cast<const codecs::OpusCodec*>(emitter.codec(transport::Emitter::Audio));
  ASSERT_NE(opus, nullptr);
  EXPECT_EQ(opus->frameSize(), 160);
  EXPECT_EQ(emitter.codecConfig(transport::Emitter::Audio).properties.at("sample_rate"), "16000");
  const codecs::CodecConfig& motion = emitter.codecConfig(transport::Emitter::Motion);
  EXPECT_EQ(motion.type, "quantization");
  EXPECT_EQ(motion.version, "1");
  EXPECT_EQ(motion.properties, (std::map<std::string, std::string>{
                                   {"length", "4"}, {"nbit", "8"}, {"vmax", "1"}, {"vmin", "-1"}}));

  harness.feed(transport::Emitter::Motion, {1.0f, -1.0f, 0.0f, 0.5f});
  harness.feed(transport::Emitter::Audio, tone(160, 440, 16000));
  harness.step();
  ASSERT_EQ(harness.packets().size(), 1u);
  const Serializer::Packet& packet = harness.packets()[0];
  ASSERT_EQ(packet.motion_data_size(), 1);
  // The expected bytes fit steps of 1/128 counted from -1: 0.0 lies 128 steps up and 0.5 lies 192,
  // while 1.0 would be step 256 and is held at 255, the largest byte. Scaling by 255 and rounding
  // would give 191 for 0.5, so this line pins down the scale as well as the range.
  EXPECT_EQ(bytesOf(packet.motion_data(0)), (std::vector<std::uint8_t>{255, 0, 128, 192}));
  ASSERT_EQ(packet.audio_data_size(), 1);
  std::vector<float> audio;
  // A second codec object decodes, so the packet has to be readable without the sender's state.
  // Opus is lossy, hence only the length is compared: 10 ms at 16000 Hz is 160 samples.
  codecs::OpusCodec decoder(16000, 10);
  ASSERT_TRUE(decoder.decode(packet.audio_data(0), audio));
  EXPECT_EQ(audio.size(), 160u);
}

TEST_F(EmitterTest, FrameIndexCountsStepsAndRestartsAtZeroAfterReset) {
  transport::Emitter emitter(context());
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Motion, 2);
  for (int i = 0; i < 3; ++i) {
    harness.feed(transport::Emitter::Motion, {0.1f, 0.2f});
    harness.step();
  }
  // The reset falls between two steps and the harness stays connected: the next frame is fed and
  // sent without connecting again, and only the numbering starts over.
  emitter.reset();
  EXPECT_EQ(emitter.frameCounter(), 0u);
  harness.feed(transport::Emitter::Motion, {0.1f, 0.2f});
  harness.step();

  // Collected over the whole run, so the packets sent before the reset are checked along with the
  // one after it.
  std::vector<std::uint32_t> indexes;
  for (const auto& packet : harness.packets()) indexes.push_back(packet.frame_index());
  EXPECT_EQ(indexes, (std::vector<std::uint32_t>{0, 1, 2, 0}));
}

TEST_F(EmitterTest, ASkippedStepSendsNothingButItsIndexIsUsedUp) {
  transport::Emitter emitter(context());
  // Allowed before anything is connected or fed, so that the dropped frame in the second step is
  // treated as a skip.
  emitter.setAllowFrameDropping(true);
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Motion, 1);
  harness.feed(transport::Emitter::Motion, {0.1f});
  harness.step();
  // feed() takes nothing but values, so the flagged frame is written directly to the stream at the
  // other end of the motion input. The flag has to be set before the frame is moved away. The
  // locked peer is used unchecked, which relies on the harness keeping that stream alive.
  auto dropped = std::make_unique<engine::Frame>(std::vector<float>{0.0f});
  dropped->dropped = true;
  emitter.inputs()[transport::Emitter::Motion]->peer().lock()->write(std::move(dropped));
  harness.step();
  harness.feed(transport::Emitter::Motion, {0.3f});
  harness.step();

  // Three steps give two packets, numbered 0 and 2. A receiver can therefore recognise the skipped
  // step by the gap in the indexes.
  ASSERT_EQ(harness.packets().size(), 2u);
  EXPECT_EQ(harness.packets()[0].frame_index(), 0u);
  EXPECT_EQ(harness.packets()[1].frame_index(), 2u);
}

TEST_F(EmitterTest, OnlyAudioConnectedGivesAudioPacketsAndAConfigurationWithoutMotion) {
  settings_.packetCallbackPresent = true;
  transport::Emitter emitter(context());
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Audio, 160);
  for (int i = 0; i < 3; ++i) {
    harness.feed(transport::Emitter::Audio, tone(160, 300, 16000));
    harness.step();
  }
  ASSERT_EQ(harness.packets().size(), 3u);
  // A connected stream contributes one entry to every packet, while an unconnected one leaves its
  // list empty and does not add an empty payload.
  for (const auto& packet : harness.packets()) {
    EXPECT_EQ(packet.audio_data_size(), 1);
    EXPECT_FALSE(packet.audio_data(0).empty());
    EXPECT_EQ(packet.motion_data_size(), 0);
    EXPECT_EQ(packet.analytics_data_size(), 0);
    EXPECT_EQ(packet.user_data_data_size(), 0);
  }

  const Serializer::PlayerConfiguration player = decodeConfiguration(emitter.describe(settings_)).player;
  EXPECT_FALSE(player.motion_output());
  EXPECT_TRUE(player.audio_output());
  EXPECT_FALSE(player.analytics_output());
  EXPECT_FALSE(player.user_data_output());
  EXPECT_EQ(player.audio_sample_rate(), 16000u);
  // The sample type is passed on from the settings as a plain number, so it is compared with the
  // setting itself and not with a literal.
  EXPECT_EQ(player.audio_sample_type(), static_cast<std::uint32_t>(settings_.inputSampleType));
  EXPECT_EQ(player.audio_codec_descriptor().type(), "opus");
  ASSERT_EQ(player.audio_codec_descriptor().properties_size(), 1);
  EXPECT_EQ(player.audio_codec_descriptor().properties(0).key(), "sample_rate");
  EXPECT_EQ(player.audio_codec_descriptor().properties(0).value(), "16000");
  // The motion codec is described although motion is not sent. Whether a stream is present must be
  // read from the output flags, not from its codec descriptor.
  EXPECT_EQ(player.motion_codec_descriptor().type(), "quantization");
}

TEST_F(EmitterTest, UserDataTravelsUnchangedAndItsLengthIsDescribed) {
  transport::Emitter emitter(context());
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Motion, 1);
  harness.connectUserData(5);
  harness.feed(transport::Emitter::Motion, {0.0f});
  // The payload contains a 0 and a 255, so treating it as a zero-terminated string or as signed
  // characters would show up in the comparison.
  harness.feedBytes({1, 2, 3, 0, 255});
  harness.step();
  ASSERT_EQ(harness.packets().size(), 1u);
  ASSERT_EQ(harness.packets()[0].user_data_data_size(), 1);
  EXPECT_EQ(bytesOf(harness.packets()[0].user_data_data(0)), (std::vector<std::uint8_t>{1, 2, 3, 0, 255}));

  const Serializer::PlayerConfiguration player = decodeConfiguration(emitter.describe(settings_)).player;
  EXPECT_TRUE(player.user_data_output());
  // The length comes from the connected width of 5 and is fixed for the stream; the packets carry
  // the bytes alone.
  EXPECT_EQ(player.user_data_length(), 5u);
}

TEST_F(EmitterTest, IsNeverReadyWhileNothingIsConnected) {
  transport::Emitter emitter(context());
  // Having no inputs to wait for must not count as having them all. The test then passes through
  // the other two states: connected without a frame, which is still not ready, and connected with
  // one waiting, which is.
  EXPECT_FALSE(emitter.is_ready());
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Motion, 1);
  EXPECT_FALSE(emitter.is_ready());
  harness.feed(transport::Emitter::Motion, {0.0f});
  EXPECT_TRUE(emitter.is_ready());
}

TEST_F(EmitterTest, DescribesChannelNamesInFrameOrderOnePerValue) {
  transport::Emitter emitter(context());
  EmitterHarness harness(emitter);
  harness.connect(transport::Emitter::Motion, 3, {"jaw", "lip", "brow"});
  // Connected without names, which is why the description below holds two empty strings for it:
  // the number of names has to match the number of values in a frame.
  harness.connect(transport::Emitter::Analytics, 2);
  const Serializer::PlayerConfiguration player = decodeConfiguration(emitter.describe(settings_)).player;
  EXPECT_EQ(std::vector<std::string>(player.motion_channels().begin(), player.motion_channels().end()),
            (std::vector<std::string>{"jaw", "lip", "brow"}));
  // Unnamed channels are still counted.
  EXPECT_EQ(std::vector<std::string>(player.analytics_channels().begin(), player.analytics_channels().end()),
            (std::vector<std::string>{"", ""}));
}

TEST_F(EmitterTest, TheFileChoosesTheCodecsOfANetworkedSenderOnly) {
  // The file names codecs for motion and analytics but not for audio, so one build shows both a
  // chosen codec and a default.
  const ArchiveEntries entries{{"voice.emitter", R"(<emitter>
      <motion_codec type="quantization" nbit="6" vmin="-4" vmax="4"/>
      <analytics_codec type="no_compression"/>
    </emitter>)"}};
  settings_.packetCallbackPresent = true;
  auto networked = build(entries);
  ASSERT_NE(networked, nullptr);
  // No stream is connected yet, so the properties hold just what the file says, as text. The
  // length entry seen in the test without a file is absent here.
  EXPECT_EQ(networked->codecConfig(transport::Emitter::Motion).properties,
            (std::map<std::string, std::string>{{"nbit", "6"}, {"vmax", "4"}, {"vmin", "-4"}}));
  EXPECT_EQ(networked->codecConfig(transport::Emitter::Analytics).type, "no_compression");
  // An element the file leaves out takes its stream's default.
  EXPECT_EQ(networked->codecConfig(transport::Emitter::Audio).type, "opus");

  // The same entries are built again with only this setting changed. All three streams must then
  // be uncompressed, including motion, for which the file asks for quantisation.
  settings_.packetCallbackPresent = false;
  auto local = build(entries);
  ASSERT_NE(local, nullptr);
  for (auto stream : {transport::Emitter::Motion, transport::Emitter::Audio, transport::Emitter::Analytics})
    EXPECT_EQ(local->codecConfig(stream).type, "no_compression");
}

// The name becomes part of the generated test's name, so it must be unique among the cases and
// made of letters and digits.
struct BadFile {
  const char* name;
  const char* text;
};

class EmitterBadFile : public EmitterTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(EmitterBadFile, MakesTheEmitterInvalidWithALoggedReason) {
  // The capture starts before build() because the reason is logged while the emitter is being
  // loaded.
  CapturedLog log;
  EXPECT_EQ(build({{"voice.emitter", GetParam().text}}), nullptr);
  const std::string& text = log.finish();
  EXPECT_NE(text.find("[DERIR::Emitter] : the configuration voice.emitter could not be read"), std::string::npos)
      << text;
}

// An empty file is among the failures, which sets it apart from a missing one: without any file
// the emitter takes its defaults, with an empty one it does not load.
INSTANTIATE_TEST_SUITE_P(Cases, EmitterBadFile,
                         ::testing::Values(BadFile{"Unterminated", "<emitter><audio_codec type=\"opus\""},
                                           BadFile{"Empty", ""}, BadFile{"NotXml", "audio_codec = opus"},
                                           BadFile{"UnclosedElement", "<emitter><motion_codec></emitter>"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmitterTest, ARefusedCodecLeavesItsStreamEmptyButAnnounced) {
  settings_.packetCallbackPresent = true;
  CapturedLog log;
  // Opus takes complexities from 0 to 10, so 11 is refused. The XML itself is well formed, and the
  // emitter stays usable with no codec for that stream, unlike one whose file cannot be read.
  auto emitter = build({{"voice.emitter", R"(<emitter><audio_codec type="opus" complexity="11"/></emitter>)"}});
  ASSERT_NE(emitter, nullptr);
  EmitterHarness harness(*emitter);
  harness.connect(transport::Emitter::Audio, 160);
  harness.connect(transport::Emitter::Motion, 1);
  EXPECT_EQ(emitter->codec(transport::Emitter::Audio), nullptr);
  // Audio is fed as well, so its absence from the packet follows from the refused codec and not
  // from a missing frame.
  harness.feed(transport::Emitter::Audio, tone(160, 200, 16000));
  harness.feed(transport::Emitter::Motion, {0.25f});
  harness.step();
  ASSERT_EQ(harness.packets().size(), 1u);
  EXPECT_EQ(harness.packets()[0].audio_data_size(), 0);
  EXPECT_EQ(harness.packets()[0].motion_data_size(), 1);
  // The description still announces audio, so a receiver has to cope with packets that hold no
  // audio entry even when this flag is set.
  EXPECT_TRUE(decodeConfiguration(emitter->describe(settings_)).player.audio_output());
  EXPECT_NE(log.finish().find("Codec: property not recognized (complexity)"), std::string::npos) << log.finish();
}

TEST_F(EmitterTest, ShipsTheCharactersRigAsAnArchiveThatLoadsAsARig) {
  auto emitter = build({{"face.ctr", kRig}});
  ASSERT_NE(emitter, nullptr);
  ASSERT_NE(emitter->rig(), nullptr);
  // Taken before describe() is called, so the comparisons below would also show a rig altered by
  // describing it.
  const std::string original = rigText(*emitter->rig());
  const DecodedConfiguration decoded = decodeConfiguration(emitter->describe(settings_));
  ASSERT_EQ(decoded.rigMessage.data_size(), 1);

  // The rig is loaded from the shipped message alone, which shows that the archive inside it is
  // complete. Its path must also survive, since the loaded rig is expected to be called face.ctr
  // again.
  const std::unique_ptr<rig::ControlRig> shipped = loadShippedRig(decoded.rigMessage);
  ASSERT_NE(shipped, nullptr);
  ASSERT_NE(shipped->root(), nullptr);
  EXPECT_EQ(shipped->path().fullName(), "face.ctr");
  EXPECT_EQ(rigText(*shipped), original);
  // Describing again ships the same rig.
  EXPECT_EQ(rigText(*loadShippedRig(decodeConfiguration(emitter->describe(settings_)).rigMessage)), original);
}

TEST_F(EmitterTest, WithoutALoadableRigTheRigMessageCarriesNoArchive) {
  struct Case {
    const char* name;
    ArchiveEntries entries;
    const char* record;
  };
  // One case has no rig at all and the other has one that is refused for its version. Both end
  // with the same description and differ in the log record alone.
  const Case cases[] = {
      {"no rig", {}, "[DERIR::Emitter] : no control rig (*.ctr) among the resources"},
      {"rig too old", {{"face.ctr", "<control_rig pavilion_version=\"20\"/>"}},
       "[DERIR::Emitter] : the control rig face.ctr did not load"},
  };
  for (const Case& c : cases) {
    // Each case gets its own capture, so a record from the first cannot satisfy the check of the
    // second.
    CapturedLog log;
    auto emitter = build(c.entries);
    ASSERT_NE(emitter, nullptr) << c.name;
    EXPECT_EQ(emitter->rig(), nullptr) << c.name;
    const std::string description = emitter->describe(settings_);
    // The description begins with the byte length of the rig message. A protobuf message with
    // nothing set serialises to no bytes, so all four length bytes are zero.
    EXPECT_EQ(description.substr(0, 4), std::string(4, '\0')) << c.name;
    const DecodedConfiguration decoded = decodeConfiguration(description);
    EXPECT_EQ(decoded.rigMessage.data_size(), 0) << c.name;
    EXPECT_NE(log.finish().find(c.record), std::string::npos) << c.name << ": " << log.finish();
  }
}

}  // namespace
}  // namespace pavilion::test
