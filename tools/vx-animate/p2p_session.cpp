#include "p2p_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "audio_files.h"

namespace vx_animate {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrameMs = 10.0;
// The partner's speech has ended once its audio was silent this long.
constexpr double kQuietEndMs = 1500.0;

std::atomic<uint64_t> g_partner{0};
std::atomic<bool> g_configured{false};

void onMessage(uint32_t code, const char*, const char* bytes, size_t length) {
  if (code != 8 || bytes == nullptr || length < 16) return;
  uint64_t user = 0;
  for (int i = 7; i >= 0; --i) user = (user << 8) | static_cast<unsigned char>(bytes[i]);
  g_partner.store(user);
  g_configured.store(true);
}

}  // namespace

P2PSession::P2PSession(const Options& options, const std::string& archive_a, const std::string& archive_b,
                       int sample_rate)
    : options_(options), sample_rate_(sample_rate) {
  const VX_InputTraits traits{VX_SAMPLE_F32, sampleRateCode(sample_rate), 0};
  const auto timeout = static_cast<float>(options_.timeout_s);
  const VX_Status status = VX_P2P_CreateConnection(
      *options_.p2p_user, options_.link, archive_a.data(), archive_a.size(), archive_b.data(), archive_b.size(),
      &traits, VX_STREAM_MOTION | VX_STREAM_AUDIO, 0, 1, timeout, timeout, onMessage, &connection_);
  if (status == VX_ERR_P2P_INIT) {
    throw std::runtime_error("no partner found within " + std::to_string(static_cast<long>(options_.timeout_s)) +
                             " s (user " + std::to_string(*options_.p2p_user) +
                             (*options_.p2p_user == 1 ? ", hosting the rendezvous)" : ", looking for user 1's beacon)"));
  }
  check(status, "VX_P2P_CreateConnection");
  check(VX_P2P_GetTransceiver(connection_, &transceiver_), "VX_P2P_GetTransceiver");
  const auto deadline = Clock::now() + std::chrono::duration<double>(options_.timeout_s);
  while (!g_configured.load()) {
    if (Clock::now() > deadline) throw std::runtime_error("the partner never sent its configuration");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  partner_ = g_partner.load();
  if (options_.mood) check(VX_SetMood(transceiver_, options_.mood->c_str()), "VX_SetMood");
  if (options_.intensity) check(VX_SetIntensity(transceiver_, *options_.intensity), "VX_SetIntensity");
}

P2PSession::~P2PSession() {
  if (connection_ != nullptr) VX_P2P_DestroyConnection(connection_);
}

void P2PSession::describeOutput(Animation& animation) {
  nodes_ = readOutputLayout(transceiver_, partner_, animation);
}

// Advances and records one host frame; true when the frame's audio was
// not silent.
bool P2PSession::advance(Animation& animation, double step_ms) {
  check(VX_AdvanceOutput(transceiver_, static_cast<float>(step_ms)), "VX_AdvanceOutput");
  const double played_ms = animation.times_ms.empty() ? step_ms : animation.times_ms.back() + step_ms;
  const std::size_t before = animation.audio.size();
  recordFrame(transceiver_, partner_, nodes_, played_ms, animation);
  return std::any_of(animation.audio.begin() + static_cast<std::ptrdiff_t>(before), animation.audio.end(),
                     [](float sample) { return sample != 0.0f; });
}

Animation P2PSession::run(const std::vector<float>& samples) {
  Animation animation;
  describeOutput(animation);
  const std::size_t piece = static_cast<std::size_t>(sample_rate_) / 100;
  const std::size_t total = (samples.size() + piece - 1) / piece;
  std::vector<float> buffer(piece);
  const double step_ms = 1000.0 / options_.fps;
  const Clock::time_point start = Clock::now();
  const auto wall_ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  // However long the partner speaks, a minute past this side's recording
  // ends the run.
  const double limit_ms = static_cast<double>(total) * kFrameMs + 60000.0;

  std::size_t fed = 0;
  double played_ms = 0.0;
  double heard_ms = -1.0;  // playback time of the last audible frame
  for (;;) {
    while (fed < total && static_cast<double>(fed) * kFrameMs <= wall_ms()) {
      const std::size_t at = fed * piece;
      const std::size_t n = std::min(piece, samples.size() - at);
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
      check(VX_Input(transceiver_, buffer.data(), static_cast<unsigned>(piece), nullptr), "VX_Input");
      ++fed;
    }
    while (played_ms + step_ms <= wall_ms()) {
      if (advance(animation, step_ms)) heard_ms = played_ms + step_ms;
      played_ms += step_ms;
    }
    // A partner that never spoke gets ten seconds past this side's end.
    const bool partner_done = heard_ms >= 0.0 ? played_ms - heard_ms > kQuietEndMs
                                              : played_ms > static_cast<double>(total) * kFrameMs + 10000.0;
    if ((fed == total && partner_done) || played_ms > limit_ms) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return animation;
}

}  // namespace vx_animate
