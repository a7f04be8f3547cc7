#include "host_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "audio_files.h"

namespace vx_animate {

namespace {

constexpr double kFrameMs = 10.0;
constexpr double kJitterMs = 100.0;
// Frames fed ahead of the packets that came out, well inside the input
// buffer (0.3 s), so that no input is ever dropped.
constexpr std::size_t kMaxBacklogFrames = 20;
// How long the tail of the recording may take to come out of the engine.
constexpr auto kDrainTimeout = std::chrono::milliseconds(500);
// Input waiting and no packet for this long: the engine's graph cannot make
// progress (a filter that never steps), so the run ends with an error
// instead of waiting for ever.
constexpr auto kStallTimeout = std::chrono::seconds(10);
// More packets than frames of input by this many: a filter steps without
// input (one with nothing connected), and the engine would send packets for
// ever.
constexpr std::size_t kRunawayPackets = 100;

// The packets the sender's callback queues, on the engine's thread.
std::mutex g_mutex;
std::deque<std::string> g_packets;
std::size_t g_sent = 0;

void queuePacket(const char* data, size_t length) {
  std::lock_guard lock(g_mutex);
  g_packets.emplace_back(data, length);
  ++g_sent;
}

std::size_t sentPackets() {
  std::lock_guard lock(g_mutex);
  return g_sent;
}

}  // namespace

int sampleRateCode(int rate) {
  const int rates[] = {8000, 12000, 16000, 24000, 32000, 48000};
  for (int code = 0; code < 6; ++code) {
    if (rates[code] == rate) return code;
  }
  throw std::runtime_error("the recording's sample rate " + std::to_string(rate) +
                           " Hz is not one of 8000, 12000, 16000, 24000, 32000, 48000");
}

void check(VX_Status status, const char* call) {
  if (status == VX_OK) return;
  std::string reason = status == VX_ERR_EXCEPTION ? VX_GetExceptionText()
                       : status == VX_ERR_TRANSCEIVER
                           ? "the archives hold no engine for motion and audio, or a rig that does not load (the "
                             "library's log says which)"
                           : "the library's log says why";
  throw std::runtime_error(std::string(call) + " failed (status " + std::to_string(status) + "): " + reason);
}

void recordFrame(TransceiverPtr transceiver, uint64_t user, const std::vector<std::pair<std::string, int>>& nodes,
                 double playedMs, Animation& animation) {
  std::vector<float> row;
  row.reserve(animation.channels.size());
  for (const auto& [node, count] : nodes) {
    const float* values = nullptr;
    check(VX_GetOutputAnimation(transceiver, user, node.c_str(), &values), "VX_GetOutputAnimation");
    for (int k = 0; k < count; ++k) row.push_back(values != nullptr ? values[k] : 0.0f);
  }
  animation.rows.push_back(std::move(row));
  animation.timesMs.push_back(playedMs);
  VX_OutputTraits traits{};
  check(VX_GetOutputTraits(transceiver, user, &traits), "VX_GetOutputTraits");
  const void* audio = nullptr;
  int count = 0;
  check(VX_GetOutputAudio(transceiver, user, &audio, &count), "VX_GetOutputAudio");
  appendAsFloat(audio, count, traits.sample_type, animation.audio);
}

std::vector<std::pair<std::string, int>> readOutputLayout(TransceiverPtr transceiver, uint64_t user,
                                                          Animation& animation) {
  std::vector<std::pair<std::string, int>> nodes;
  VX_OutputTraits traits{};
  check(VX_GetOutputTraits(transceiver, user, &traits), "VX_GetOutputTraits");
  animation.sample_rate = traits.sample_rate;
  for (uint32_t index = 0; index < traits.node_count; ++index) {
    VX_AnimationNodeInfo info{};
    check(VX_GetAnimationNodeInfo(transceiver, user, static_cast<int>(index), &info), "VX_GetAnimationNodeInfo");
    nodes.emplace_back(info.name, info.channel_count);
    for (int channel = 0; channel < info.channel_count; ++channel) {
      char name[1024];
      check(VX_GetAnimationChannelName(transceiver, user, info.name, channel, name, sizeof name),
            "VX_GetAnimationChannelName");
      animation.channels.push_back(std::string(info.name) + "." + name);
    }
  }
  return nodes;
}


HostSession::HostSession(const Options& options, const std::string& archiveA, const std::string& archiveB,
                         int sampleRate)
    : options_(options), sample_rate_(sampleRate) {
  const VX_InputTraits traits{VX_SAMPLE_F32, sampleRateCode(sampleRate), 0};
  check(VX_STDLN_CreateTransceiver(archiveA.data(), archiveA.size(), archiveB.data(), archiveB.size(), &traits,
                                   VX_STREAM_MOTION | VX_STREAM_AUDIO, queuePacket, 0, 1, 0.3f,
                                   static_cast<float>(kJitterMs), &sender_),
        "creating the sender (VX_STDLN_CreateTransceiver)");
  const char* configuration = nullptr;
  size_t length = 0;
  check(VX_STDLN_GetDecodingConfiguration(sender_, &configuration, &length), "VX_STDLN_GetDecodingConfiguration");
  if (options_.peer) {
    check(VX_STDLN_CreateTransceiver(nullptr, 0, nullptr, 0, &traits, 0, nullptr, 0, 1, 0.3f,
                                     static_cast<float>(kJitterMs), &receiver_),
          "creating the receiver (VX_STDLN_CreateTransceiver)");
    user_ = 1;
  } else {
    receiver_ = sender_;
  }
  check(VX_STDLN_ConnectUser(receiver_, user_, configuration, length), "VX_STDLN_ConnectUser");
  if (options_.mood) check(VX_SetMood(sender_, options_.mood->c_str()), "VX_SetMood");
  if (options_.intensity) check(VX_SetIntensity(sender_, *options_.intensity), "VX_SetIntensity");
}

HostSession::~HostSession() {
  if (receiver_ != sender_ && receiver_ != nullptr) VX_STDLN_DestroyTransceiver(receiver_);
  if (sender_ != nullptr) VX_STDLN_DestroyTransceiver(sender_);
}

void HostSession::describeOutput(Animation& animation) {
  nodes_ = readOutputLayout(receiver_, user_, animation);
}

std::size_t HostSession::carryPackets() {
  {
    std::lock_guard lock(g_mutex);
    while (!g_packets.empty()) {
      pending_.push_back(std::move(g_packets.front()));
      g_packets.pop_front();
    }
  }
  // Without --realtime the clock is the playback time: packet n arrives
  // when frame n has been spoken, as it would over a network.
  std::size_t carried = 0;
  while (!pending_.empty() &&
         (options_.realtime || static_cast<double>(carried_ + 1) * kFrameMs <= playedMs_ + 1e-9)) {
    const std::string& packet = pending_.front();
    check(VX_STDLN_Receive(receiver_, user_, packet.data(), packet.size()), "VX_STDLN_Receive");
    pending_.pop_front();
    ++carried_;
    ++carried;
  }
  return carried;
}

void HostSession::advance(Animation& animation, double stepMs) {
  check(VX_AdvanceOutput(receiver_, static_cast<float>(stepMs)), "VX_AdvanceOutput");
  playedMs_ += stepMs;
  recordFrame(receiver_, user_, nodes_, playedMs_, animation);
}

void HostSession::progress(std::size_t fed, std::size_t total) {
  const double fedS = static_cast<double>(fed) * kFrameMs / 1000.0;
  const double totalS = static_cast<double>(total) * kFrameMs / 1000.0;
  if (totalS < 10.0 || fedS < nextProgressS_) return;
  std::fprintf(stderr, "vx-animate: %.0f of %.0f s fed, %.1f s played\n", fedS, totalS, playedMs_ / 1000.0);
  nextProgressS_ = fedS + 5.0;
}

Animation HostSession::run(const std::vector<float>& samples) {
  Animation animation;
  describeOutput(animation);
  const std::size_t piece = static_cast<std::size_t>(sample_rate_) / 100;
  const std::size_t total = (samples.size() + piece - 1) / piece;
  std::vector<float> buffer(piece);
  const double stepMs = 1000.0 / options_.fps;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto wallMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

  std::size_t fed = 0;
  std::size_t nextGaze = 0;
  std::size_t seen = 0;
  Clock::time_point lastPacket = Clock::now();
  for (;;) {
    // Feed: in real time one piece per 10 ms of the clock, otherwise as far
    // ahead of the engine as the input buffer safely holds.
    while (fed < total && (options_.realtime ? static_cast<double>(fed) * kFrameMs <= wallMs()
                                             : fed < sentPackets() + kMaxBacklogFrames)) {
      const std::size_t at = fed * piece;
      const std::size_t n = std::min(piece, samples.size() - at);
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer.begin());
      // Gaze targets due by this piece of input go to the character first.
      while (nextGaze < options_.lookAt.size() && options_.lookAt[nextGaze].first * 1000.0 <= static_cast<double>(fed) * kFrameMs) {
        const std::string text = "lookat:" + options_.lookAt[nextGaze++].second;
        check(VX_SetMood(sender_, text.c_str()), "VX_SetMood");
      }
      const VX_Status input = VX_Input(sender_, buffer.data(), static_cast<unsigned>(piece), nullptr);
      // Fed no further ahead than the input buffer holds, audio that finds
      // no room means the engine stopped taking it.
      if (input == VX_ERR_INPUT_DROPPED)
        throw std::runtime_error("the engine's input buffer is full: its filter graph cannot make progress with "
                                 "the audio (check the character's engine configuration)");
      check(input, "VX_Input");
      ++fed;
      progress(fed, total);
    }
    const std::size_t sent = sentPackets();
    if (sent != seen) {
      seen = sent;
      lastPacket = Clock::now();
    }
    carryPackets();
    const bool drained = fed == total && Clock::now() - lastPacket > kDrainTimeout;
    if (sent > fed + kRunawayPackets)
      throw std::runtime_error("the engine sent " + std::to_string(sent) + " packets for " + std::to_string(fed) +
                               " frames of audio: a filter steps without input, so its filter graph cannot make "
                               "progress with the audio (check the character's engine configuration)");
    if (fed < total && fed > sent && Clock::now() - lastPacket > kStallTimeout)
      throw std::runtime_error("the engine produced no packet for " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kStallTimeout).count()) +
                               " s while audio was waiting: its filter graph cannot make progress (check the "
                               "character's engine configuration)");
    const double sentMs = static_cast<double>(sent) * kFrameMs;
    // Playback goes on while every packet due by the next host frame has
    // been sent; once everything was sent, until the last frame has played
    // (the jitter buffer after it arrived).
    const double targetMs = drained ? sentMs + kJitterMs : sentMs;
    const double limitMs = drained             ? targetMs + stepMs
                            : options_.realtime ? std::min(wallMs(), targetMs)
                                                : targetMs;
    bool advanced = false;
    while (playedMs_ + stepMs <= limitMs + 1e-9) {
      advance(animation, stepMs);
      carryPackets();
      advanced = true;
    }
    if (drained && playedMs_ >= targetMs) break;
    if (!advanced) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return animation;
}

}  // namespace vx_animate
