// One side of a peer-to-peer pair, as a host runs it through the C
// interface only; the namespace tests run two of these in two namespaces.
//
//   p2p_side USER PARTNER VOICE.zip FACE.zip SPEECH.f32 TIMEOUT_S [LINK]
//
// Creates the connection with the link value LINK (0 when not given),
// waits for the partner's configuration message, feeds the speech (raw 32-bit float samples at 16 kHz) in 10 ms pieces at
// the pace of the clock while advancing the output, then destroys the
// connection. Prints, one per line:
//   created STATUS
//   message CODE LENGTH USER LINK      (from the callback)
//   played NODES AUDIO_SAMPLES AUDIO_PEAK ANIMATION_RANGE
//   threads BEFORE DURING AFTER
//   destroyed STATUS MILLISECONDS

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "VX_Com.h"

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<int> configurations{0};

void onMessage(uint32_t code, const char*, const char* bytes, size_t length) {
  uint64_t user = 0;
  uint64_t link = 0;
  if (bytes != nullptr && length >= 16) {
    for (int i = 7; i >= 0; --i) user = (user << 8) | static_cast<unsigned char>(bytes[i]);
    for (int i = 15; i >= 8; --i) link = (link << 8) | static_cast<unsigned char>(bytes[i]);
  }
  std::printf("message %u %zu %llu %llu\n", code, length, static_cast<unsigned long long>(user),
              static_cast<unsigned long long>(link));
  std::fflush(stdout);
  if (code == 8) configurations.fetch_add(1);
}

std::string readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int threadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
    ::closedir(tasks);
  }
  return count;
}

// What the partner's output delivered over the run.
struct Played {
  int nodes = 0;
  long audioSamples = 0;
  float audioPeak = 0.0f;
  std::map<std::string, std::pair<float, float>> channelRanges;

  float animationRange() const {
    float widest = 0.0f;
    for (const auto& [name, range] : channelRanges) widest = std::max(widest, range.second - range.first);
    return widest;
  }
};

void readOutput(TransceiverPtr transceiver, uint64_t partner, Played& played) {
  const void* audio = nullptr;
  int count = 0;
  if (VX_GetOutputAudio(transceiver, partner, &audio, &count) == VX_OK && audio != nullptr) {
    VX_OutputTraits traits{};
    VX_GetOutputTraits(transceiver, partner, &traits);
    played.nodes = static_cast<int>(traits.node_count);
    played.audioSamples += count;
    if (traits.sample_type == VX_SAMPLE_F32) {
      const float* samples = static_cast<const float*>(audio);
      for (int i = 0; i < count; ++i) played.audioPeak = std::max(played.audioPeak, std::fabs(samples[i]));
    }
  }
  for (int node = 0; node < played.nodes; ++node) {
    VX_AnimationNodeInfo info{};
    if (VX_GetAnimationNodeInfo(transceiver, partner, node, &info) != VX_OK) continue;
    const float* values = nullptr;
    if (VX_GetOutputAnimation(transceiver, partner, info.name, &values) != VX_OK || values == nullptr) continue;
    for (int channel = 0; channel < info.channel_count; ++channel) {
      const std::string key = std::string(info.name) + "." + std::to_string(channel);
      auto [it, fresh] = played.channelRanges.emplace(key, std::make_pair(values[channel], values[channel]));
      it->second.first = std::min(it->second.first, values[channel]);
      it->second.second = std::max(it->second.second, values[channel]);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr, "usage: p2p_side USER PARTNER VOICE FACE SPEECH.f32 TIMEOUT_S [LINK]\n");
    return 2;
  }
  const uint64_t user = std::strtoull(argv[1], nullptr, 10);
  const uint64_t partner = std::strtoull(argv[2], nullptr, 10);
  const std::string voice = readAll(argv[3]);
  const std::string face = readAll(argv[4]);
  const std::string speechBytes = readAll(argv[5]);
  const float timeout = std::strtof(argv[6], nullptr);
  const uint64_t link = argc == 8 ? std::strtoull(argv[7], nullptr, 10) : 0;
  std::vector<float> speech(speechBytes.size() / sizeof(float));
  std::memcpy(speech.data(), speechBytes.data(), speech.size() * sizeof(float));

  if (VX_Initialize() != VX_OK) return 1;
  // A runtime helper thread that starts with the program's first thread
  // (ThreadSanitizer's) is counted in every figure once one thread has run.
  std::thread([] {}).join();
  const int before = threadCount();
  const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
  VX_ConnectionPtr connection = nullptr;
  const VX_Status created =
      VX_P2P_CreateConnection(user, link, voice.data(), voice.size(), face.data(), face.size(), &traits,
                              VX_STREAM_MOTION | VX_STREAM_AUDIO, 0, 1, timeout, timeout, onMessage, &connection);
  std::printf("created %d\n", created);
  std::fflush(stdout);
  if (created != VX_OK) {
    VX_Shutdown();
    return 3;
  }
  TransceiverPtr transceiver = nullptr;
  VX_P2P_GetTransceiver(connection, &transceiver);

  const auto configuredBy = Clock::now() + std::chrono::seconds(10);
  while (configurations.load() == 0 && Clock::now() < configuredBy) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Speech at the pace of the clock, then a second more to play it out.
  Played played;
  const auto start = Clock::now();
  auto last = start;
  const std::size_t piece = 160;
  const std::size_t pieces = speech.size() / piece;
  for (std::size_t step = 0; step < pieces + 100; ++step) {
    if (step < pieces) VX_Input(transceiver, speech.data() + step * piece, piece, nullptr);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (step + 1)));
    const auto now = Clock::now();
    VX_AdvanceOutput(transceiver, std::chrono::duration<float, std::milli>(now - last).count());
    last = now;
    readOutput(transceiver, partner, played);
  }
  std::printf("played %d %ld %g %g\n", played.nodes, played.audioSamples, played.audioPeak,
              played.animationRange());
  const int during = threadCount();

  const auto destroyStart = Clock::now();
  const VX_Status destroyed = VX_P2P_DestroyConnection(connection);
  const auto destroyMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - destroyStart).count();
  std::printf("threads %d %d %d\n", before, during, threadCount());
  std::printf("destroyed %d %lld\n", destroyed, static_cast<long long>(destroyMs));
  std::fflush(stdout);
  VX_Shutdown();
  return 0;
}
