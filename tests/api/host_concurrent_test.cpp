// Transceivers created, fed and destroyed on eight host threads at once for a
// minute: different characters (the demo character and the small speaking
// character), input rates and sample types side by side. Each transceiver
// plays its own packets back, and every thread checks that what comes out is
// the tone it fed (its own frequency, amplitude and, at 16 kHz, its samples).
// Nothing of one creation may leak into another. Run under ThreadSanitizer
// too.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/sample_format.h"
#include "support/host_fixture.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kThreads = 8;
constexpr auto kRunTime = std::chrono::seconds(60);
constexpr int kFedFrames = 70;  // 700 ms of input
// Playback starts once more than this has arrived: more than is compared,
// so the compared stream has no gaps whatever the engines' pace (the rest
// of the input lets engines with look-ahead emit the compared part).
constexpr float kJitterMs = 365.0f;
constexpr float kInputBufferSec = 1.0f;
constexpr std::size_t kOutputRate = 16000;
// What is compared: 300 ms, after 10 ms in which a resampler settles.
constexpr std::size_t kSkipped = 160;
constexpr std::size_t kCompared = 4800;
constexpr double kAmplitude = 0.5;
constexpr int kSampleCodes[] = {0, 1, 3, 4, 5};  // 8, 12, 24, 32, 48 kHz
constexpr int kSixteenKilohertzCode = 2;

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Character {
  std::string name;
  std::string voice;
  std::string face;
};

// One case of a thread's run.
struct Case {
  const Character* character;
  int rateCode;
  int sampleType;
  double frequency;
};

int rateOf(int code) {
  const int rates[] = {8000, 12000, 16000, 24000, 32000, 48000};
  return rates[code];
}

// Samples of the type, in the host's byte layout; and back to values as the
// library reads them.
std::vector<std::uint8_t> encode(const std::vector<double>& values, int type) {
  std::vector<std::uint8_t> bytes(values.size() * engine::bytesPerSample(type));
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double v = values[i];
    std::uint8_t* at = bytes.data() + i * engine::bytesPerSample(type);
    if (type == VX_SAMPLE_U8) {
      *at = static_cast<std::uint8_t>(std::lround(v * 127.5 + 127.5));
    } else if (type == VX_SAMPLE_S16) {
      const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
      std::memcpy(at, &s, sizeof s);
    } else if (type == VX_SAMPLE_S32) {
      const auto s = static_cast<std::int32_t>(std::lround(v * 2147483647.0));
      std::memcpy(at, &s, sizeof s);
    } else if (type == VX_SAMPLE_F32) {
      const auto s = static_cast<float>(v);
      std::memcpy(at, &s, sizeof s);
    } else {
      std::memcpy(at, &v, sizeof v);
    }
  }
  return bytes;
}

std::vector<double> decode(const std::uint8_t* bytes, std::size_t count, int type) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* at = bytes + i * engine::bytesPerSample(type);
    if (type == VX_SAMPLE_U8) {
      values[i] = static_cast<double>(*at) / 255.0 * 2.0 - 1.0;
    } else if (type == VX_SAMPLE_S16) {
      std::int16_t s;
      std::memcpy(&s, at, sizeof s);
      values[i] = s / 32768.0;
    } else if (type == VX_SAMPLE_S32) {
      std::int32_t s;
      std::memcpy(&s, at, sizeof s);
      values[i] = s / 2147483648.0;
    } else if (type == VX_SAMPLE_F32) {
      float s;
      std::memcpy(&s, at, sizeof s);
      values[i] = s;
    } else {
      std::memcpy(&values[i], at, sizeof(double));
    }
  }
  return values;
}

// What one run found wrong; empty when the tone came back.
std::string checkTone(const Case& c, const std::vector<double>& fed16k, const std::vector<double>& out) {
  std::ostringstream why;
  why << c.character->name << " at " << rateOf(c.rateCode) << " Hz, type " << c.sampleType << ", "
      << c.frequency << " Hz: ";
  const auto onset = std::find_if(out.begin(), out.end(), [](double v) { return std::fabs(v) > 0.05; });
  const std::size_t start = static_cast<std::size_t>(onset - out.begin()) + kSkipped;
  if (out.size() < start + kCompared) return why.str() + "too little audio came back";
  const std::vector<double> played(out.begin() + static_cast<std::ptrdiff_t>(start),
                                   out.begin() + static_cast<std::ptrdiff_t>(start + kCompared));
  // The same tone: its loudness, and one period between upward crossings.
  const double peak = std::fabs(*std::max_element(played.begin(), played.end(),
                                                  [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
  // Resampling from the higher rates takes a little off the loudness.
  const double quietest = c.rateCode > kSixteenKilohertzCode ? 0.75 * kAmplitude : kAmplitude - 0.05;
  if (peak < quietest || peak > kAmplitude + 0.05) return why.str() + "peak " + std::to_string(peak);
  const double period = static_cast<double>(kOutputRate) / c.frequency;
  std::vector<double> crossings;
  for (std::size_t i = 0; i + 1 < played.size(); ++i) {
    if (played[i] < 0 && played[i + 1] >= 0) crossings.push_back(i + played[i] / (played[i] - played[i + 1]));
  }
  if (crossings.size() < 10) return why.str() + "no tone";
  for (std::size_t k = 1; k < crossings.size(); ++k) {
    if (std::fabs(crossings[k] - crossings[k - 1] - period) > 1.0) {
      return why.str() + "a period of " + std::to_string(crossings[k] - crossings[k - 1]) + " samples at crossing " +
             std::to_string(k) + ", expected " + std::to_string(period);
    }
  }
  // At 16 kHz nothing is resampled: the very samples come back.
  if (c.rateCode == kSixteenKilohertzCode) {
    const double tolerance = c.sampleType == VX_SAMPLE_U8 ? 0.01 : 1e-4;
    const std::size_t first = static_cast<std::size_t>(onset - out.begin());
    for (std::size_t k = 0; k < kSkipped + kCompared; ++k) {
      if (std::fabs(out[first + k] - fed16k[k]) > tolerance)
        return why.str() + "sample " + std::to_string(k) + " is " + std::to_string(out[first + k]) + ", fed " +
               std::to_string(fed16k[k]);
    }
  }
  return {};
}

// Creates a self-connected transceiver for the case, feeds the tone, plays
// it back and destroys the transceiver; returns what went wrong.
std::string runCase(const Case& c) {
  const int rate = rateOf(c.rateCode);
  const VX_InputTraits traits{static_cast<uint32_t>(c.sampleType), static_cast<int32_t>(c.rateCode), 0};
  TransceiverPtr handle = nullptr;
  const Character& character = *c.character;
  if (VX_STDLN_CreateTransceiver(character.voice.data(), character.voice.size(), character.face.data(),
                                 character.face.size(), &traits, VX_STREAM_MOTION | VX_STREAM_AUDIO, nullptr, 0, 1,
                                 kInputBufferSec, kJitterMs, &handle) != VX_OK)
    return character.name + ": the transceiver was not created";

  // A cosine, so that the first sample already sounds.
  const std::size_t frame = static_cast<std::size_t>(rate / 100);
  std::vector<double> tone(frame * kFedFrames);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = kAmplitude * std::cos(2 * std::numbers::pi * c.frequency * static_cast<double>(i) / rate);
  const std::vector<std::uint8_t> bytes = encode(tone, c.sampleType);
  const std::vector<double> fed = decode(bytes.data(), tone.size(), c.sampleType);
  std::string problem;
  for (int n = 0; n < kFedFrames && problem.empty(); ++n) {
    if (VX_Input(handle, bytes.data() + n * frame * engine::bytesPerSample(c.sampleType),
                 static_cast<unsigned int>(frame), nullptr) != VX_OK)
      problem = "VX_Input refused the audio";
  }

  std::vector<double> out;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (problem.empty() && out.size() < 8000) {
    if (Clock::now() > deadline) {
      problem = "the audio did not come back in time";
      break;
    }
    if (VX_AdvanceOutput(handle, 10.0f) != VX_OK) problem = "VX_AdvanceOutput failed";
    const void* audio = nullptr;
    int count = 0;
    if (VX_GetOutputAudio(handle, 0, &audio, &count) != VX_OK || audio == nullptr) {
      problem = "VX_GetOutputAudio failed";
      break;
    }
    const std::vector<double> piece = decode(static_cast<const std::uint8_t*>(audio), static_cast<std::size_t>(count),
                                             c.sampleType);
    const bool silent = std::all_of(piece.begin(), piece.end(), [](double v) { return std::fabs(v) <= 0.05; });
    // Before playback starts only silence comes; it is not kept.
    if (silent && out.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    out.insert(out.end(), piece.begin(), piece.end());
  }
  if (VX_STDLN_DestroyTransceiver(handle) != VX_OK && problem.empty()) problem = "the transceiver was not destroyed";
  if (!problem.empty()) return character.name + " at " + std::to_string(rate) + " Hz: " + problem;
  return checkTone(c, fed, out);
}

class HostConcurrent : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const fs::path characters = builtTool("").parent_path().parent_path() / "characters";
    demo_ = {"demo", readBytes(characters / "demo_voice.zip"), readBytes(characters / "demo_face.zip")};
    speaking_ = {"speaking", character_.voice, character_.face};
    ASSERT_FALSE(demo_.voice.empty()) << "the demo character is not built";
    ASSERT_FALSE(demo_.face.empty()) << "the demo character is not built";
  }

  Character demo_;
  Character speaking_;
};

TEST_F(HostConcurrent, EightThreadsCreateFeedAndDestroyTransceiversOfDifferentCharacters) {
  const auto end = Clock::now() + kRunTime;
  std::vector<std::vector<std::string>> problems(kThreads);
  std::vector<int> runs(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round == 0 || Clock::now() < end; ++round) {
        const int pick = t + round;
        // Every thread hears its own frequency; 16 kHz in every other run.
        const Case c{pick % 2 == 0 ? &demo_ : &speaking_,
                     round % 2 == 0 ? kSixteenKilohertzCode : kSampleCodes[pick % 5], pick % 5,
                     220.0 + 37.0 * t};
        if (std::string problem = runCase(c); !problem.empty()) problems[static_cast<std::size_t>(t)].push_back(problem);
        ++runs[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_GE(runs[static_cast<std::size_t>(t)], 1) << "thread " << t;
    for (const std::string& problem : problems[static_cast<std::size_t>(t)])
      ADD_FAILURE() << "thread " << t << ": " << problem;
  }
}

}  // namespace
}  // namespace pavilion::test
