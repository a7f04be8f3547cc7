// vx-engine --packets from the outside: speech through source -> MFCC ->
// CMVN -> motion synthesiser -> emitter, run as a networked sender; the
// packet file and the decoding configuration it leaves behind are read back
// the way a receiver reads them and compared with the pass-through
// recordings and the input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Serializer.pb.h"
#include "catalog/catalog.h"
#include "support/network_engine_config.h"
#include "codecs/codec_info.h"
#include "codecs/create_codec.h"
#include "codecs/quantization_codec.h"
#include "support/cmvn_stats_writer.h"
#include "support/speech_sample.h"
#include "support/archive_builder.h"
#include "support/decoded_configuration.h"
#include "support/nnet_writer.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTargets = 6;

constexpr const char* kRig = R"(<control_rig pavilion_version="51">
  <muscle_rig speech_speed_factor="1">
    <muscle_array name="muscles"/>
  </muscle_rig>
</control_rig>)";

// The motion engine with its emitter (node 6) fed by the recorded motion and
// by the source's audio at the input rate.
std::string emitterEngineConfig() {
  std::string config = kMotionEngineConfig;
  const std::string end = "  </connections>";
  config.insert(config.find(end), "    <connection>5,output,6,motion</connection>\n"
                                  "    <connection>0,original_audio,6,audio</connection>\n");
  return config;
}

// A network whose outputs stay inside the quantiser's default range [-1, 1):
// the LSTM's outputs lie in (-1, 1) and the affine weights are small.
std::string smallOutputNetwork(const std::vector<std::string>& targets) {
  std::mt19937 random(61);
  const LstmWeights lstm = randomLstm(random, 65, 16, 0.3f);
  const DenseMatrix affine = randomMatrix(random, kTargets, 16, 0.05f);
  const std::vector<float> bias = randomVector(random, kTargets, 0.05f);
  return NnetWriter().begin().splice(13, {-2, -1, 0, 1, 2}).lstm(lstm).affine(affine, bias).end().targets(targets).bytes();
}

// The packets of the file: a 4-byte little-endian length before each.
std::vector<Serializer::Packet> readPackets(const fs::path& file) {
  const std::string bytes = readFile(file);
  std::vector<Serializer::Packet> packets;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 4) throw std::runtime_error("a length prefix is cut off");
    std::uint32_t length = 0;
    for (int k = 0; k < 4; ++k) length |= std::uint32_t(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    at += 4;
    if (bytes.size() - at < length) throw std::runtime_error("a packet is cut off");
    Serializer::Packet packet;
    if (!packet.ParseFromArray(bytes.data() + at, static_cast<int>(length)))
      throw std::runtime_error("packet " + std::to_string(packets.size()) + " does not parse");
    packets.push_back(packet);
    at += length;
  }
  return packets;
}

// Rows of the pass-through recording (header skipped).
std::vector<std::vector<double>> readCsvRows(const fs::path& file) {
  std::istringstream in(readFile(file));
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(std::stod(cell));
    rows.push_back(row);
  }
  return rows;
}

std::unique_ptr<codecs::Codec> codecOf(const Serializer::PlayerConfiguration::CodecInfo& info) {
  return codecs::createCodec(codecs::codecConfigFromInfo(info));
}

// The largest normalised correlation of `decoded` delayed by 0 to max_lag
// samples against `input`, and that lag.
std::pair<double, std::size_t> bestCorrelation(const std::vector<float>& decoded, const std::vector<double>& input,
                                               std::size_t maxLag) {
  std::pair<double, std::size_t> best{-1.0, 0};
  for (std::size_t lag = 0; lag <= maxLag; ++lag) {
    const std::size_t count = std::min(decoded.size() - lag, input.size());
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t n = 0; n < count; ++n) {
      xy += decoded[n + lag] * input[n];
      xx += double(decoded[n + lag]) * decoded[n + lag];
      yy += input[n] * input[n];
    }
    const double r = xy / std::sqrt(xx * yy + 1e-30);
    if (r > best.first) best = {r, lag};
  }
  return best;
}

TEST(VxEnginePackets, SpeechBecomesPacketsThatDecodeToTheRecordedMotionAndTheInputAudio) {
  catalog::registerBuiltinTypes();
  std::vector<std::string> targets;
  for (int k = 0; k < kTargets; ++k) targets.push_back("muscle" + std::to_string(k));
  TempFolder folder;
  const fs::path archive = folder.path() / "resources.zip";
  const std::vector<std::uint8_t> archiveBytes = buildArchive(
      {{"voice.m.engine", emitterEngineConfig()},
       {"voice.rt_norm", R"(<rt_norm min_window="20" max_window="100"/>)"},
       {"voice.cmvn_stats", cmvnStatsFor(std::vector<double>(13, -2.0), std::vector<double>(13, 4.0), 50)},
       {"voice.rt_lstm_msynth", R"(<rt_lstm_msynth energy_scale="0.5"/>)"},
       {"voice.lstm_msynth.nnet", smallOutputNetwork(targets)},
       {"voice.ctr", kRig}});
  writeFile(archive, std::string(archiveBytes.begin(), archiveBytes.end()));
  const fs::path out = folder.path() / "out";
  const fs::path packetsFile = folder.path() / "speech.packets";

  const ToolRun run = runTool(builtTool("vx-engine"),
                              {"--resources", archive.string(), "--engine", "m", "--wav",
                               (filtersDataFolder() / "speech_16k.wav").string(), "--out", out.string(),
                               "--packets", packetsFile.string()},
                              folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("packet(s) written to"), std::string::npos) << run.out;

  // The decoding configuration: a rig archive that loads as a rig, and a
  // player configuration naming the motion channels.
  const DecodedConfiguration config = decodeConfiguration(readFile(fs::path(packetsFile.string() + ".config")));
  const std::unique_ptr<rig::ControlRig> rig = loadShippedRig(config.rigMessage);
  ASSERT_NE(rig, nullptr);
  EXPECT_NE(rig->root(), nullptr);
  const Serializer::PlayerConfiguration& player = config.player;
  EXPECT_TRUE(player.motion_output());
  EXPECT_TRUE(player.audio_output());
  EXPECT_EQ(std::vector<std::string>(player.motion_channels().begin(), player.motion_channels().end()), targets);
  EXPECT_EQ(player.audio_sample_rate(), 16000u);
  EXPECT_EQ(player.audio_codec_descriptor().type(), "opus");
  EXPECT_EQ(player.motion_codec_descriptor().type(), "quantization");

  // One packet per motion frame, numbered from 0.
  const std::vector<Serializer::Packet> packets = readPackets(packetsFile);
  const std::vector<std::vector<double>> motion = readCsvRows(out / "filter_4.csv");
  ASSERT_GT(motion.size(), 100u);
  ASSERT_EQ(packets.size(), motion.size());
  for (std::size_t n = 0; n < packets.size(); ++n) ASSERT_EQ(packets[n].frame_index(), n);

  // The motion decodes to the recording within half a quantiser step.
  const auto motionCodec = codecOf(player.motion_codec_descriptor());
  ASSERT_NE(motionCodec, nullptr);
  const float halfStep = dynamic_cast<const codecs::QuantizationCodec&>(*motionCodec).step() / 2;
  for (std::size_t n = 0; n < packets.size(); ++n) {
    ASSERT_EQ(packets[n].motion_data_size(), 1) << "packet " << n;
    std::vector<float> decoded;
    ASSERT_TRUE(motionCodec->decode(packets[n].motion_data(0), decoded)) << "packet " << n;
    ASSERT_EQ(decoded.size(), motion[n].size());
    for (std::size_t k = 0; k < decoded.size(); ++k) {
      ASSERT_LT(std::abs(motion[n][k]), 1.0) << "the test network left the quantiser's range";
      ASSERT_NEAR(decoded[k], motion[n][k], halfStep + 1e-6) << "packet " << n << " channel " << k;
    }
  }

  // The audio decodes to the input, delayed by the codec.
  const auto audioCodec = codecOf(player.audio_codec_descriptor());
  ASSERT_NE(audioCodec, nullptr);
  std::vector<float> audio;
  for (const auto& packet : packets) {
    ASSERT_EQ(packet.audio_data_size(), 1);
    ASSERT_TRUE(audioCodec->decode(packet.audio_data(0), audio));
  }
  ASSERT_EQ(audio.size(), 160 * packets.size());
  const auto [correlation, lag] = bestCorrelation(audio, loadSpeech16k(), 480);
  EXPECT_GT(correlation, 0.9) << "at a delay of " << lag << " samples";
  EXPECT_LE(lag, 320u);
}

}  // namespace
}  // namespace pavilion::test
