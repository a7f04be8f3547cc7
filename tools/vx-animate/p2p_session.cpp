/*
 * Runs one side of a two-party session in real time. The constructor connects, then blocks until
 * the library's message callback has delivered the partner's id through two process-wide atomics.
 * After that, run feeds the recording and advances the partner's output in one loop, both paced by
 * the same steady clock, so a late pass catches up instead of drifting. Each output frame is
 * appended to the Animation, and its audio decides when the partner has finished.
 */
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

// Reads the id from the first 8 bytes, lowest byte first: 01 02 followed by zeros gives 0x0201 =
// 513. The id is stored before the flag, so a thread that sees g_configured set also reads the new
// id.
void onMessage(uint32_t code, const char*, const char* bytes, size_t length) {
  if (code != 8 || bytes == nullptr || length < 16) return;
  uint64_t user = 0;
  for (int i = 7; i >= 0; --i) user = (user << 8) | static_cast<unsigned char>(bytes[i]);
  g_partner.store(user);
  g_configured.store(true);
}

}  // namespace

P2PSession::P2PSession(const Options& options, const std::string& archiveA, const std::string& archiveB,
                       int sampleRate)
    : options_(options), sample_rate_(sampleRate) {
  const VX_InputTraits traits{VX_SAMPLE_F32, sampleRateCode(sampleRate), 0};
  const auto timeout = static_cast<float>(options_.timeoutS);
  // p2pUser is dereferenced here, so the caller must have set it.
  const VX_Status status = VX_P2P_CreateConnection(
      *options_.p2pUser, options_.link, archiveA.data(), archiveA.size(), archiveB.data(), archiveB.size(),
      &traits, VX_STREAM_MOTION | VX_STREAM_AUDIO, 0, 1, timeout, timeout, onMessage, &connection_);
  if (status == VX_ERR_P2P_INIT) {
    throw std::runtime_error("no partner found within " + std::to_string(static_cast<long>(options_.timeoutS)) +
                             " s (user " + std::to_string(*options_.p2pUser) +
                             (*options_.p2pUser == 1 ? ", hosting the rendezvous)" : ", looking for user 1's beacon)"));
  }
  check(status, "VX_P2P_CreateConnection");
  check(VX_P2P_GetTransceiver(connection_, &transceiver_), "VX_P2P_GetTransceiver");
  // The time-out starts afresh here, so time spent finding the partner does not shorten the wait
  // for its configuration.
  const auto deadline = Clock::now() + std::chrono::duration<double>(options_.timeoutS);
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

// Fills nodes_, which advance hands to recordFrame, so this must run before the first frame.
void P2PSession::describeOutput(Animation& animation) {
  nodes_ = readOutputLayout(transceiver_, partner_, animation);
}

// Advances and records one host frame; true when the frame's audio was
// not silent.
bool P2PSession::advance(Animation& animation, double stepMs) {
  check(VX_AdvanceOutput(transceiver_, static_cast<float>(stepMs)), "VX_AdvanceOutput");
  // A frame is stamped with its end: at 50 fps the times are 20, 40, 60 ms.
  const double playedMs = animation.timesMs.empty() ? stepMs : animation.timesMs.back() + stepMs;
  // Remembering the old size limits the silence test to the samples this frame appended.
  const std::size_t before = animation.audio.size();
  recordFrame(transceiver_, partner_, nodes_, playedMs, animation);
  return std::any_of(animation.audio.begin() + static_cast<std::ptrdiff_t>(before), animation.audio.end(),
                     [](float sample) { return sample != 0.0f; });
}

Animation P2PSession::run(const std::vector<float>& samples) {
  Animation animation;
  describeOutput(animation);
  const std::size_t piece = static_cast<std::size_t>(sample_rate_) / 100;
  // Rounds up so a partial last piece is fed too: 1000 samples at 48000 Hz make 3 pieces of 480.
  const std::size_t total = (samples.size() + piece - 1) / piece;
  std::vector<float> buffer(piece);
  const double stepMs = 1000.0 / options_.fps;
  const Clock::time_point start = Clock::now();
  const auto wallMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  // However long the partner speaks, a minute past this side's recording
  // ends the run.
  const double limitMs = static_cast<double>(total) * kFrameMs + 60000.0;

  std::size_t fed = 0;
  double playedMs = 0.0;
  double heardMs = -1.0;  // playback time of the last audible frame
  for (;;) {
    // Piece k is due at k * 10 ms; at 35 ms, pieces 0 to 3 have been fed.
    while (fed < total && static_cast<double>(fed) * kFrameMs <= wallMs()) {
      const std::size_t at = fed * piece;
      const std::size_t n = std::min(piece, samples.size() - at);
      // Clearing first pads a short last piece with silence instead of leaving samples of the
      // piece before.
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
      check(VX_Input(transceiver_, buffer.data(), static_cast<unsigned>(piece), nullptr), "VX_Input");
      ++fed;
    }
    // A frame is played only once its whole step has elapsed.
    while (playedMs + stepMs <= wallMs()) {
      if (advance(animation, stepMs)) heardMs = playedMs + stepMs;
      playedMs += stepMs;
    }
    // A partner that never spoke gets ten seconds past this side's end.
    const bool partnerDone = heardMs >= 0.0 ? playedMs - heardMs > kQuietEndMs
                                              : playedMs > static_cast<double>(total) * kFrameMs + 10000.0;
    // A pause by the partner cannot end the run while input remains. With all fed and the last
    // sound at 8000 ms, it ends once playback passes 9500 ms.
    if ((fed == total && partnerDone) || playedMs > limitMs) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return animation;
}

}  // namespace vx_animate
