// Speech with pauses through vx-engine with the demo character's voice: an
// engine of source -> MFCC -> CMVN -> speech detector -> motion synthesiser,
// with energy and pitch beside them, and pass-through filters recording the
// detector's output, the motion, the energy and the pitch. The detector
// falls to pause in the pause between two sentences and rises again when the
// second begins; everything recorded is a number.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/speech_sample.h"
#include "support/archive_builder.h"
#include "support/csv_table.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 16000;
constexpr double kFrameShift = 0.01;
constexpr double kFrameCentre = 200.0 / kRate;  // the first 25 ms window

// Recordings: 5 the detector's output, 7 the motion, 9 the energy, 11 the
// pitch (positions in the filter list).
constexpr const char* kEngine = R"(<engine>
  <filters>
    <filter type="rt_split"/>
    <filter type="rt_mfcc" config="demo"/>
    <filter type="rt_norm" config="demo"/>
    <filter type="rt_split"/>
    <filter type="rt_lstm_vad" config="demo"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_lstm_msynth" config="demo"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_energy"/>
    <filter type="rt_debugpt"/>
    <filter type="rt_pitch"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,input</connection>
    <connection>1,output_0,2,audio</connection>
    <connection>2,mfcc,3,unnormalized_input</connection>
    <connection>3,normalized_output,4,input</connection>
    <connection>4,output_0,5,feat</connection>
    <connection>5,speech_pause,6,input</connection>
    <connection>6,output,7,lstm_speech_pause</connection>
    <connection>4,output_1,7,normalized_mfcc</connection>
    <connection>7,motion,8,input</connection>
    <connection>1,output_1,9,audio</connection>
    <connection>9,energy,10,input</connection>
    <connection>1,output_2,11,audio</connection>
    <connection>11,pitch,12,input</connection>
  </connections>
</engine>)";

fs::path voiceArchive() { return builtTool("vx-engine").parent_path().parent_path() / "characters" / "demo_voice.zip"; }

// A mono 16-bit PCM WAV file of samples in [-1, 1].
void writeWav(const fs::path& file, const std::vector<float>& samples) {
  std::string bytes;
  auto put = [&](std::uint32_t value, int size) {
    for (int k = 0; k < size; ++k) bytes += static_cast<char>((value >> (8 * k)) & 0xff);
  };
  const auto dataSize = static_cast<std::uint32_t>(2 * samples.size());
  bytes += "RIFF";
  put(36 + dataSize, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(kRate, 4);
  put(2 * kRate, 4);
  put(2, 2);
  put(16, 2);
  bytes += "data";
  put(dataSize, 4);
  for (float s : samples) {
    const auto value = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    put(static_cast<std::uint16_t>(value), 2);
  }
  writeFile(file, bytes);
}

// First and last sample of the recording louder than 30 dB below its
// loudest 10 ms.
std::pair<std::size_t, std::size_t> speechExtent(const std::vector<double>& speech) {
  std::vector<double> levels;
  for (std::size_t at = 0; at + 160 <= speech.size(); at += 160) {
    double sum = 0;
    for (std::size_t n = at; n < at + 160; ++n) sum += speech[n] * speech[n];
    levels.push_back(sum / 160);
  }
  const double loud = *std::max_element(levels.begin(), levels.end()) * 1e-3;
  std::size_t first = 0, last = 0;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    if (levels[k] < loud) continue;
    if (last == 0) first = k;
    last = k;
  }
  return {first * 160, last * 160 + 160};
}

// The first frame in [from, to) seconds whose value crosses `level` in the
// given direction; -1 when none does.
double crossing(const std::vector<double>& values, double from, double to, double level, bool rising) {
  for (std::size_t t = 1; t < values.size(); ++t) {
    const double time = kFrameCentre + kFrameShift * static_cast<double>(t);
    if (time < from || time >= to) continue;
    const bool crossed = rising ? values[t - 1] < level && values[t] >= level
                                : values[t - 1] > level && values[t] <= level;
    if (crossed) return time;
  }
  return -1.0;
}

double meanBetween(const std::vector<double>& values, double from, double to) {
  double sum = 0;
  int count = 0;
  for (std::size_t t = 0; t < values.size(); ++t) {
    const double time = kFrameCentre + kFrameShift * static_cast<double>(t);
    if (time >= from && time < to) {
      sum += values[t];
      ++count;
    }
  }
  return count == 0 ? NAN : sum / count;
}

TEST(SpeechPauseEngine, TheDetectorSwitchesAtThePauseBetweenTwoSentences) {
  TempFolder folder;
  // lead, sentence, pause, sentence, tail; a quiet white noise floor throughout.
  const std::vector<double> speech = loadSpeech16k();
  const auto extent = speechExtent(speech);
  const std::size_t first = extent.first, last = extent.second;
  const double lead = 0.5, pause = 1.5, tail = 1.0;
  std::vector<float> samples(static_cast<std::size_t>(lead * kRate), 0.0f);
  auto append = [&](std::size_t count, const std::vector<double>* from) {
    for (std::size_t n = 0; n < count; ++n) samples.push_back(from ? static_cast<float>((*from)[first + n]) : 0.0f);
  };
  const std::size_t spoken = last - first;
  append(spoken, &speech);
  const double firstEnd = static_cast<double>(samples.size()) / kRate;
  append(static_cast<std::size_t>(pause * kRate), nullptr);
  const double secondStart = static_cast<double>(samples.size()) / kRate;
  append(spoken, &speech);
  const double secondEnd = static_cast<double>(samples.size()) / kRate;
  append(static_cast<std::size_t>(tail * kRate), nullptr);
  std::mt19937 random(81);
  std::normal_distribution<float> noise(0.0f, 3e-4f);  // about -70 dBFS
  for (float& s : samples) s += noise(random);
  const fs::path wav = folder.path() / "two_sentences.wav";
  writeWav(wav, samples);

  const fs::path probe = folder.path() / "probe.zip";
  const std::vector<std::uint8_t> bytes = buildArchive({{"probe.vad.engine", kEngine}});
  writeFile(probe, std::string(bytes.begin(), bytes.end()));
  const fs::path out = folder.path() / "out";
  const ToolRun run = runTool(builtTool("vx-engine"),
                              {"--resources", voiceArchive().string(), "--resources", probe.string(), "--engine",
                               "vad", "--wav", wav.string(), "--out", out.string()},
                              folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  const CsvTable speechPause = readCsvTable(out / "filter_5.csv");
  ASSERT_EQ(speechPause.header.size(), 1u);
  std::vector<double> detector;
  for (const auto& row : speechPause.rows) detector.push_back(row.at(0));
  const double total = static_cast<double>(samples.size()) / kRate;
  ASSERT_NEAR(static_cast<double>(detector.size()) * kFrameShift, total, 0.05);
  for (double value : detector) ASSERT_TRUE(std::isfinite(value) && value >= 0.0 && value <= 1.0) << value;
  for (const char* recording : {"filter_7.csv", "filter_9.csv", "filter_11.csv"}) {
    const CsvTable table = readCsvTable(out / recording);
    ASSERT_GT(table.rows.size(), 300u) << recording;
    for (const auto& row : table.rows) {
      for (double value : row) ASSERT_TRUE(std::isfinite(value)) << recording;
    }
  }

  // Speech in both sentences, pause in the middle of the gap between them.
  EXPECT_GT(meanBetween(detector, lead + 0.3, firstEnd), 0.6);
  EXPECT_GT(meanBetween(detector, secondStart + 0.3, secondEnd), 0.6);
  EXPECT_LT(meanBetween(detector, firstEnd + 0.8, secondStart), 0.1);
  // The release (40 frames) starts soon after the first sentence ends and
  // passes half way within 0.7 s; the attack (5 frames) follows the second
  // sentence's start within 0.25 s.
  const double falls = crossing(detector, firstEnd - 0.1, firstEnd + 0.7, 0.5, false);
  EXPECT_GT(falls, 0.0) << "the detector did not fall after the first sentence (ends at " << firstEnd << " s)";
  const double rises = crossing(detector, secondStart - 0.05, secondStart + 0.25, 0.5, true);
  EXPECT_GT(rises, 0.0) << "the detector did not rise with the second sentence (starts at " << secondStart << " s)";
}

}  // namespace
}  // namespace pavilion::test
