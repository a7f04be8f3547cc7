// Cost of a player at a 60 fps host step for 60 quantised motion channels
// and 16 kHz Opus audio: taking one packet in (parse, Opus decode,
// conversion, buffering) and one advance (audio and motion hand-out), with
// and without a face-sized rig (60 muscles driving 20 joints and 60 blend
// weights) evaluated per advance.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "transport/player.h"
#include "rig/control_rig.h"
// Test helpers (tests/ is on the path): the speech-like signal, the packet
// sender and the face rig.
#include "support/speech_signal.h"
#include "support/rig_test_support.h"
#include "support/face_rig.h"
#include "support/stream_sender.h"

namespace {

using pavilion::rig::ControlRig;
using pavilion::transport::Player;
using pavilion::test::faceRigXml;
using pavilion::test::numberedNames;
using pavilion::test::TestSender;

constexpr int kChannels = 60;
constexpr int kJoints = 20;
constexpr double kHostStepMs = 1000.0 / 60.0;
constexpr double kSeconds = 10.0;
constexpr pavilion::transport::PlayerBuffering kBuffering{.jitter_buffer_ms = 100, .input_buffer_sec = 0.3};

// Ten seconds of packets of a speech-like signal and smooth motion.
const std::vector<std::string>& packets() {
  static const std::vector<std::string> all = [] {
    TestSender sender({.audioCodec = "opus", .motionCodec = "quantization", .channels = numberedNames("m", kChannels)});
    const std::vector<float> signal = pavilion::test::speechLikeSignal(16000, kSeconds);
    std::vector<std::string> coded;
    for (std::size_t n = 0; (n + 1) * 160 <= signal.size(); ++n) {
      const std::vector<float> audio(signal.begin() + static_cast<std::ptrdiff_t>(n * 160),
                                     signal.begin() + static_cast<std::ptrdiff_t>((n + 1) * 160));
      std::vector<float> motion(kChannels);
      for (int c = 0; c < kChannels; ++c)
        motion[static_cast<std::size_t>(c)] = 0.9f * static_cast<float>(std::sin(0.05 * static_cast<double>(n) + c));
      coded.push_back(sender.packet(static_cast<std::uint32_t>(n), audio, motion, ""));
    }
    return coded;
  }();
  return all;
}

const std::string& configuration() {
  static const std::string bytes =
      TestSender({.audioCodec = "opus", .motionCodec = "quantization", .channels = numberedNames("m", kChannels)})
          .configuration();
  return bytes;
}

std::unique_ptr<pavilion::rig::ControlRig> faceRig() {
  return std::make_unique<pavilion::rig::ControlRig>(pavilion::test::buildRig(faceRigXml(numberedNames("m", kChannels), kJoints)));
}

// CPU time of the calling thread, so that a busy machine does not inflate
// the figures.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The host's loop: the packets due by each 60 fps step, then the advance;
// only the part named by `measure` is timed, in thread CPU time.
enum class Measure { Intake, Advance };

void playerLoop(benchmark::State& state, Measure measure, bool withRig) {
  const std::vector<std::string>& all = packets();
  std::unique_ptr<pavilion::rig::ControlRig> rig = withRig ? faceRig() : nullptr;
  auto player = std::make_unique<pavilion::transport::Player>(configuration(), 0, kBuffering);
  player->attach_rig(rig.get());
  std::size_t next = 0;
  double hostMs = 0.0;
  std::int64_t items = 0;
  for (auto _ : state) {
    hostMs += kHostStepMs;
    if (next >= all.size()) {
      state.PauseTiming();
      player = std::make_unique<pavilion::transport::Player>(configuration(), 0, kBuffering);
      player->attach_rig(rig.get());
      next = 0;
      hostMs = kHostStepMs;
      state.ResumeTiming();
    }
    const double beforeIntake = threadSeconds();
    for (; next < all.size() && static_cast<double>(next) * 10.0 < hostMs; ++next) player->take_packet(all[next]);
    const double beforeAdvance = threadSeconds();
    player->advance(kHostStepMs);
    const double after = threadSeconds();
    state.SetIterationTime(measure == Measure::Intake ? beforeAdvance - beforeIntake : after - beforeAdvance);
    ++items;
  }
  state.SetItemsProcessed(items);
}

// Per host step: the packets of one 60 fps step (1 or 2) taken in.
void bmPlayerTakePackets(benchmark::State& state) { playerLoop(state, Measure::Intake, false); }
// Per host step: one advance without rig.
void bmPlayerAdvance(benchmark::State& state) { playerLoop(state, Measure::Advance, false); }
// Per host step: one advance driving and evaluating the face rig.
void bmPlayerAdvanceWithFaceRig(benchmark::State& state) { playerLoop(state, Measure::Advance, true); }

// One evaluation of the face rig alone.
void bmFaceRigUpdate(benchmark::State& state) {
  std::unique_ptr<pavilion::rig::ControlRig> rig = faceRig();
  for (auto _ : state) rig->update();
}

}  // namespace

BENCHMARK(bmPlayerTakePackets)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmPlayerAdvance)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmPlayerAdvanceWithFaceRig)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(bmFaceRigUpdate)->Unit(benchmark::kMicrosecond);
