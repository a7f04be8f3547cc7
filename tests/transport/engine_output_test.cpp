// The engine's output: the callback it hands to its emitter, the decoding
// configuration it reports, and the emitter's part of start and restart.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "codecs/opus_codec.h"
#include "engine/engine.h"
#include "engine/resource_manager.h"
#include "engine/stream_settings.h"
#include "transport/emitter.h"
#include "support/archive_builder.h"
#include "support/decoded_configuration.h"

namespace pavilion::test {
namespace {

using transport::Emitter;
using engine::Engine;

// The source's audio at the input rate goes straight to the emitter (node 1).
constexpr const char* kAudioEngine = R"(<engine>
  <connections>
    <connection>0,original_audio,1,audio</connection>
  </connections>
</engine>)";

// Collects what the engine sends. The mutex lets the callback add packets from another thread
// while the test takes them. The callback holds a pointer to this object, so the engine must be
// stopped before the log goes out of scope, as each test here does.
class PacketLog {
 public:
  engine::OutputStage::OutputCallback callback() {
    return [this](std::string_view bytes) {
      Serializer::Packet packet;
      // ASSERT_TRUE returns from the lambda alone, so bytes that do not parse are reported as a
      // failure and add no packet.
      ASSERT_TRUE(packet.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
      std::lock_guard lock(mutex_);
      packets_.push_back(packet);
    };
  }
  // Moves the packets out and leaves the log empty, so a second call returns just what arrived
  // since the first.
  std::vector<Serializer::Packet> take() {
    std::lock_guard lock(mutex_);
    return std::move(packets_);
  }

 private:
  std::mutex mutex_;
  std::vector<Serializer::Packet> packets_;
};

std::vector<std::uint32_t> indexesOf(const std::vector<Serializer::Packet>& packets) {
  std::vector<std::uint32_t> indexes;
  for (const auto& packet : packets) indexes.push_back(packet.frame_index());
  return indexes;
}

class EngineOutputTest : public ::testing::Test {
 protected:
  // The packet callback is declared present before any engine is built, which gives these tests
  // the networked codecs: Opus for audio and 8-bit quantisation for motion.
  EngineOutputTest() {
    catalog::registerBuiltinTypes();
    resources::ResourceManager::setInstance(std::make_shared<engine::ResourceManager>());
    settings_.packetCallbackPresent = true;
  }

  // The engine of the entries, built within them and settings_.
  std::unique_ptr<engine::Engine> build(ArchiveEntries entries) {
    resources::ResourceSet resources;
    resources.add(archiveOf(entries));
    auto engine = engine::EngineContext(std::move(resources), settings_).load<engine::Engine>("*.a.engine");
    // Set before any start(). A failed load is passed on as null for the test's own check.
    if (engine) engine->set_pool_size(1);
    return engine;
  }

  // Pushes `frames` 10 ms frames of silence at the engine's input rate and
  // waits until the graph has settled.
  static void run(engine::Engine& engine, int frames) {
    // The size follows the engine's current settings and not the fixture's, so it stays right
    // after a restart: 16000 / 100 = 160 samples, or 480 at 48000 Hz.
    const std::vector<float> frame(static_cast<std::size_t>(engine.settings().inputSampleRate / 100), 0.0f);
    for (int i = 0; i < frames; ++i)
      engine.push_audio(frame.data(), static_cast<unsigned int>(frame.size()), nullptr);
    // Once the graph is idle the packets of these frames have been delivered. A failed ASSERT
    // leaves this helper only, and the calling test carries on.
    ASSERT_TRUE(engine.wait_until_idle(std::chrono::seconds(10)));
  }

  engine::StreamSettings settings_;
};

TEST_F(EngineOutputTest, EveryStartNumbersThePacketsFromZero) {
  auto engine = build({{"voice.a.engine", kAudioEngine}});
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(engine->emitter(), nullptr);
  PacketLog log;
  // Installed once and used for both runs, so the callback has to outlast stop() and the second
  // start().
  engine->set_output_callback(log.callback());

  ASSERT_EQ(engine->start(), 0);
  run(*engine, 5);
  engine->stop();
  EXPECT_EQ(indexesOf(log.take()), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));

  // The first five packets have already been taken, so an index continuing at 5 would show plainly
  // in the second list.
  ASSERT_EQ(engine->start(), 0);
  run(*engine, 2);
  engine->stop();
  const std::vector<Serializer::Packet> second = log.take();
  EXPECT_EQ(indexesOf(second), (std::vector<std::uint32_t>{0, 1}));
  for (const auto& packet : second) EXPECT_EQ(packet.audio_data_size(), 1);
}

TEST_F(EngineOutputTest, RestartRebuildsTheAudioCodecForANewInputRate) {
  auto engine = build({{"voice.a.engine", kAudioEngine}});
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(decodeConfiguration(engine->output_description()).player.audio_sample_rate(), 16000u);

  // Changing the fixture's settings does nothing by itself; the engine takes up the new rate
  // through restart().
  settings_.inputSampleRate = 48000;
  engine->restart(settings_);
  // Looked up after the restart, so the checks see the emitter that the engine holds from then on.
  const auto* emitter = dynamic_cast<const transport::Emitter*>(engine->emitter());
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->codecConfig(transport::Emitter::Audio).properties.at("sample_rate"), "48000");
  EXPECT_EQ(decodeConfiguration(engine->output_description()).player.audio_sample_rate(), 48000u);

  PacketLog log;
  engine->set_output_callback(log.callback());
  ASSERT_EQ(engine->start(), 0);
  run(*engine, 3);
  engine->stop();
  const std::vector<Serializer::Packet> packets = log.take();
  ASSERT_EQ(packets.size(), 3u);
  // The first packet is decoded because a fresh decoder has no earlier packets to draw on. 10 ms
  // at 48000 Hz must give 480 samples; a codec kept from before the restart would still work at
  // 16000 Hz.
  codecs::OpusCodec decoder(48000, 10);
  std::vector<float> audio;
  ASSERT_TRUE(decoder.decode(packets[0].audio_data(0), audio));
  EXPECT_EQ(audio.size(), 480u);
}

TEST_F(EngineOutputTest, AudioAheadOfMotionIsPairedFrameByFrameAndTheGraphSettles) {
  // MFCC frames start on the third step, so two audio frames stay queued at
  // the emitter for good.
  auto engine = build({{"voice.a.engine", R"(<engine>
    <filters><filter type="rt_mfcc"/></filters>
    <connections>
      <connection>0,resampled_audio,1,audio</connection>
      <connection>1,mfcc,2,motion</connection>
      <connection>0,original_audio,2,audio</connection>
    </connections>
  </engine>)"}});
  // The filter takes node 1 here, which moves the emitter to node 2; in kAudioEngine, which has no
  // filters, the emitter is node 1.
  ASSERT_NE(engine, nullptr);
  PacketLog log;
  engine->set_output_callback(log.callback());
  ASSERT_EQ(engine->start(), 0);
  run(*engine, 10);
  engine->stop();
  const std::vector<Serializer::Packet> packets = log.take();
  // Ten steps with motion from the third onwards make 10 - 2 = 8 pairs. The indexes run from 0
  // without a gap because the emitter sends nothing, and counts nothing, until both inputs have a
  // frame.
  EXPECT_EQ(indexesOf(packets), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (const auto& packet : packets) {
    ASSERT_EQ(packet.motion_data_size(), 1);
    // Thirteen coefficients at 8 bits each take 13 bytes.
    EXPECT_EQ(packet.motion_data(0).size(), 13u);
    EXPECT_EQ(packet.audio_data_size(), 1);
  }
}

TEST_F(EngineOutputTest, AnEmitterFileThatDoesNotParseLeavesTheEngineWithoutOutput) {
  auto engine = build({{"voice.a.engine", "<engine><filters/></engine>"}, {"voice.emitter", "<emitter><audio_codec"}});
  ASSERT_NE(engine, nullptr);
  // A broken emitter file costs the engine its output but not its validity. It can still be
  // started and fed and it settles, with an empty description and a callback that is not called.
  EXPECT_TRUE(engine->valid());
  EXPECT_EQ(engine->emitter(), nullptr);
  EXPECT_EQ(engine->output_description(), "");
  PacketLog log;
  engine->set_output_callback(log.callback());
  ASSERT_EQ(engine->start(), 0);
  run(*engine, 2);
  engine->stop();
  EXPECT_TRUE(log.take().empty());
}

}  // namespace
}  // namespace pavilion::test
