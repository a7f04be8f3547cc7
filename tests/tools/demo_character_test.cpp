// The demo character as the build packs it: both archives hold what they
// should, the face answers every motion channel with a muscle, and speech run
// through the voice archive by vx-engine moves the jaw with the loud (vowel)
// parts of the recording and leaves it near rest in the pauses.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "filters/nnet/network_resource.h"
#include "filters/nnet/nnet.h"
#include "filters/nnet/nnet_reader.h"
#include "filters/nnet/splice_layer.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "support/archive_builder.h"
#include "support/temp_folder.h"

#include "support/csv_table.h"
#include "support/speech_sample.h"
#include "support/wav_bytes.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kMotionChannels{
    "jaw_open",          "lip_close",      "lip_pucker", "lip_funnel",    "lip_stretch", "upper_lip_raise",
    "lower_lip_depress", "lower_lip_tuck", "tongue_tip", "tongue_dental", "tongue_back"};

fs::path binaryDir() {
  const char* binary = std::getenv("PAVILION_BINARY_DIR");
  if (binary == nullptr) throw std::runtime_error("PAVILION_BINARY_DIR is not set; run the test through ctest");
  return binary;
}

// The committed speech recording, by its absolute path.
fs::path speechWav() {
  const char* source = std::getenv("PAVILION_SOURCE_DIR");
  if (source == nullptr) throw std::runtime_error("PAVILION_SOURCE_DIR is not set; run the test through ctest");
  return fs::path(source) / "tests" / "filters" / "data" / "speech_16k.wav";
}

fs::path voiceArchive() { return binaryDir() / "characters" / "demo_voice.zip"; }
fs::path faceArchive() { return binaryDir() / "characters" / "demo_face.zip"; }

// Frames the shipped motion network hears past the frame it animates: the
// largest offset of its splice (0 without one); -1 when it does not read.
int networkLookahead() {
  auto manager = resources::ResourceManager::instance();
  manager->clearGroups();
  manager->addGroup(std::make_shared<resources::ResourceArchive>(voiceArchive().string()));
  filters::nnet::Nnet layers;
  const int status = filters::nnet::OpenNetworkResource(manager->find("*.lstm_msynth.nnet")).readInto(layers);
  manager->clearGroups();
  if (status != filters::nnet::kNnetRead || layers.empty()) return -1;
  const auto* splice = dynamic_cast<const filters::nnet::SpliceLayer*>(&layers[0]);
  return splice == nullptr ? 0 : splice->latency();
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ToolResult {
  int exitCode = -1;
  std::vector<std::string> lines;  // standard output and error
};

// Runs a tool of the build with logging settings from an empty folder; gives
// up after a minute.
ToolResult runTool(const std::string& tool, const std::vector<std::string>& arguments, const fs::path& scratch) {
  std::string command = "XDG_DATA_HOME=" + quoted((scratch / "data-home").string()) + " timeout 60 " +
                        quoted((binaryDir() / "bin" / tool).string());
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  command += " 2>&1 </dev/null";
  ToolResult run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    run.lines.push_back(line);
  }
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = static_cast<double>(a.size());
  const double meanA = std::accumulate(a.begin(), a.end(), 0.0) / n;
  const double meanB = std::accumulate(b.begin(), b.end(), 0.0) / n;
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    ab += (a[k] - meanA) * (b[k] - meanB);
    aa += (a[k] - meanA) * (a[k] - meanA);
    bb += (b[k] - meanB) * (b[k] - meanB);
  }
  return ab / std::sqrt(aa * bb);
}

// Mean of VALUES over the frames whose KEY lies in the given quantile range.
double meanWhere(const std::vector<double>& values, const std::vector<double>& key, double low, double high) {
  std::vector<double> sorted = key;
  std::sort(sorted.begin(), sorted.end());
  const double from = sorted[static_cast<std::size_t>(low * double(sorted.size() - 1))];
  const double to = sorted[static_cast<std::size_t>(high * double(sorted.size() - 1))];
  double sum = 0;
  int count = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (key[k] >= from && key[k] <= to) {
      sum += values[k];
      ++count;
    }
  }
  return sum / count;
}

TEST(DemoCharacter, ArchivesHoldTheVoiceAndTheFace) {
  TempFolder folder;
  const ToolResult voice = runTool("vx-pack", {"list", voiceArchive().string()}, folder.path());
  ASSERT_EQ(voice.exitCode, 0) << joined(voice.lines);
  std::vector<std::string> voiceEntries = voice.lines;
  std::sort(voiceEntries.begin(), voiceEntries.end());
  EXPECT_EQ(voiceEntries,
            (std::vector<std::string>{"demo.cmvn_stats", "demo.emitter", "demo.exp", "demo.lstm_msynth.nnet",
                                      "demo.lstm_vad.nnet", "demo.m.engine", "demo.ma.engine", "demo.mau.engine",
                                      "demo.rt_exp_gen", "demo.rt_lstm_msynth", "demo.rt_lstm_vad", "demo.rt_mfcc",
                                      "demo.rt_norm", "demo.rt_smooth", "demo.scale"}));
  const ToolResult face = runTool("vx-pack", {"list", faceArchive().string()}, folder.path());
  ASSERT_EQ(face.exitCode, 0) << joined(face.lines);
  EXPECT_EQ(face.lines, (std::vector<std::string>{"demo.ctr"}));
}

TEST(DemoCharacter, FaceHasAMuscleForEveryMotionChannelAndTheGenerators) {
  TempFolder folder;
  std::vector<std::string> arguments{faceArchive().string()};
  std::vector<std::string> muscles = kMotionChannels;
  muscles.insert(muscles.end(), {"blink", "microdart", "lookat_x", "lookat_y", "lookat_z", "smile", "brow_raise"});
  for (const std::string& muscle : muscles) arguments.insert(arguments.end(), {"--set", muscle + "=0.5"});
  const ToolResult all = runTool("vx-rig", arguments, folder.path());
  ASSERT_EQ(all.exitCode, 0) << joined(all.lines);

  // An opened jaw turns the jaw joint about x and sets the blend shape.
  const ToolResult open = runTool("vx-rig", {faceArchive().string(), "--set", "jaw_open=1"}, folder.path());
  ASSERT_EQ(open.exitCode, 0) << joined(open.lines);
  const std::string output = joined(open.lines);
  EXPECT_NE(output.find(R"({"node":"jaw","kind":0,"channels":{"tx":0,"ty":0,"tz":0,"rx":16,)"), std::string::npos)
      << output;
  EXPECT_NE(output.find(R"("jaw_open":1,)"), std::string::npos) << output;
  // At rest nothing is moved.
  const ToolResult rest = runTool("vx-rig", {faceArchive().string()}, folder.path());
  ASSERT_EQ(rest.exitCode, 0);
  EXPECT_EQ(joined(rest.lines).find(R"("rx":16)"), std::string::npos);
}

// source -> MFCC -> pass-through -> CMVN -> motion synthesiser ->
// pass-through, with the character's configurations: recording 1 holds the
// MFCC frames, recording 4 the motion.
constexpr const char* kProbeEngine = R"(<engine>
  <filters>
    <filter type="rt_mfcc" config="demo"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_norm" config="demo"/>
    <filter type="rt_lstm_msynth" config="demo"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,input</connection>
    <connection>2,output,3,unnormalized_input</connection>
    <connection>3,normalized_output,4,normalized_mfcc</connection>
    <connection>4,motion,5,input</connection>
  </connections>
</engine>)";

TEST(DemoCharacter, SpeechMovesTheJawWithTheLoudPartsAndRestsInThePauses) {
  TempFolder folder;
  const fs::path probe = folder.path() / "probe.zip";
  const std::vector<std::uint8_t> bytes = buildArchive({{"probe.p.engine", kProbeEngine}});
  writeFile(probe, std::string(bytes.begin(), bytes.end()));
  const fs::path out = folder.path() / "out";
  const ToolResult run = runTool("vx-engine",
                          {"--resources", voiceArchive().string(), "--resources", faceArchive().string(),
                           "--resources", probe.string(), "--engine", "p", "--wav",
                           speechWav().string(), "--out", out.string()},
                          folder.path());
  ASSERT_EQ(run.exitCode, 0) << joined(run.lines);

  const CsvTable mfcc = readCsvTable(out / "filter_1.csv");
  const CsvTable motion = readCsvTable(out / "filter_4.csv");
  EXPECT_EQ(motion.header, kMotionChannels);
  // The network's splice holds back the frames it hears ahead: motion frame t
  // belongs to MFCC frame t.
  const int lookahead = networkLookahead();
  ASSERT_GE(lookahead, 0);
  ASSERT_EQ(motion.rows.size() + static_cast<std::size_t>(lookahead), mfcc.rows.size());
  ASSERT_GT(motion.rows.size(), 200u);
  std::vector<double> energy;  // coefficient 0, the log energy of the frame
  for (std::size_t t = 0; t < motion.rows.size(); ++t) energy.push_back(mfcc.rows[t].at(0));
  const std::vector<double> jaw = motion.column("jaw_open");
  for (double value : jaw) ASSERT_TRUE(std::isfinite(value));

  EXPECT_GT(correlation(jaw, energy), 0.5);
  EXPECT_LT(meanWhere(jaw, energy, 0.0, 0.15), 0.15) << "the jaw should rest in the quietest frames";
  EXPECT_GT(meanWhere(jaw, energy, 0.75, 1.0), 0.3) << "the jaw should open in the loudest frames";
  EXPECT_GT(*std::max_element(jaw.begin(), jaw.end()), 0.5);
}

// The committed speech after half a second of near-silence: exact digital
// zeros, or 16-bit dither of one step (-1, 0 or +1, from a fixed generator).
fs::path speechAfterLeadIn(const fs::path& folder, bool dither) {
  std::string payload;
  std::uint32_t state = 12345;
  for (int i = 0; i < 8000; ++i) {
    state = state * 1664525u + 1013904223u;
    const int sample = dither ? static_cast<int>(state >> 30) % 3 - 1 : 0;
    putLittleEndian(payload, static_cast<std::uint32_t>(static_cast<std::uint16_t>(sample)), 2);
  }
  for (double sample : loadSpeech16k())
    putLittleEndian(payload, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample * 32768.0))), 2);
  const fs::path wav = folder / (dither ? "dither_lead.wav" : "zero_lead.wav");
  writeFile(wav, wavBytes(WavHeader{.format = 1, .bits = 16}, payload));
  return wav;
}

// What the first frames hear must not carry on: inputs that differ only in
// an inaudible lead-in give the same motion once it is a second behind.
TEST(DemoCharacter, LeadInOfZerosOrDitherGivesTheSameMotionAfterTheFirstSecond) {
  TempFolder folder;
  const fs::path probe = folder.path() / "probe.zip";
  const std::vector<std::uint8_t> bytes = buildArchive({{"probe.p.engine", kProbeEngine}});
  writeFile(probe, std::string(bytes.begin(), bytes.end()));
  std::vector<CsvTable> motions;
  for (bool dither : {false, true}) {
    const fs::path out = folder.path() / (dither ? "out_dither" : "out_zeros");
    const ToolResult run = runTool("vx-engine",
                                   {"--resources", voiceArchive().string(), "--resources", probe.string(),
                                    "--engine", "p", "--wav", speechAfterLeadIn(folder.path(), dither).string(),
                                    "--out", out.string()},
                                   folder.path());
    ASSERT_EQ(run.exitCode, 0) << joined(run.lines);
    motions.push_back(readCsvTable(out / "filter_4.csv"));
  }
  ASSERT_EQ(motions[0].rows.size(), motions[1].rows.size());
  ASSERT_GT(motions[0].rows.size(), 250u);
  double worst = 0.0;
  std::size_t worstFrame = 0;
  for (std::size_t t = 100; t < motions[0].rows.size(); ++t)
    for (std::size_t c = 0; c < motions[0].rows[t].size(); ++c) {
      const double difference = std::abs(motions[0].rows[t][c] - motions[1].rows[t][c]);
      if (difference > worst) worst = difference, worstFrame = t;
    }
  EXPECT_LT(worst, 0.01) << "at frame " << worstFrame;
}

// The character's motion engine builds, with its emitter, and sends packets.
TEST(DemoCharacter, OwnEnginesSendPacketsWithTheEmitterCodecs) {
  TempFolder folder;
  for (const std::string letters : {"m"}) {
    const fs::path packets = folder.path() / ("packets_" + letters);
    const ToolResult run = runTool("vx-engine",
                            {"--resources", voiceArchive().string(), "--resources", faceArchive().string(),
                             "--engine", letters, "--wav", speechWav().string(),
                             "--out", (folder.path() / ("out_" + letters)).string(), "--packets",
                             packets.string()},
                            folder.path());
    ASSERT_EQ(run.exitCode, 0) << letters << ": " << joined(run.lines);
    EXPECT_NE(joined(run.lines).find("packet(s) written"), std::string::npos) << joined(run.lines);
    EXPECT_GT(fs::file_size(packets), 1000u) << letters;
    EXPECT_GT(fs::file_size(packets.string() + ".config"), 100u) << letters;
  }
}

}  // namespace
}  // namespace pavilion::test
