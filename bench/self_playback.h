#pragma once
// A character driven through the C interface as one host drives it: a
// transceiver whose packet callback hands every packet back to its own user
// 0, with the names of that user's animation nodes, and one 10 ms step of
// the host (feed a piece, wait for its packet, advance, read every node).
// The library is initialised here and shut down with the object.

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "VX_Com.h"

namespace pavilion::bench {

class SelfPlayback {
 public:
  static constexpr unsigned kPiece = 160;

  // 32-bit float input at `rateCode` (VX_InputTraits.SR); valid() tells
  // whether the transceiver was made.
  SelfPlayback(std::string_view voice, std::string_view face, int rateCode) {
    VX_Initialize();
    const VX_InputTraits traits{VX_SAMPLE_F32, rateCode, 0};
    if (VX_STDLN_CreateTransceiver(voice.data(), voice.size(), face.data(), face.size(), &traits,
                                   VX_STREAM_MOTION | VX_STREAM_AUDIO, playBack, 0, 1, 0.3f, 100.0f,
                                   &handle_) != VX_OK) {
      handle_ = nullptr;
      return;
    }
    self() = handle_;
    const char* configuration = nullptr;
    size_t length = 0;
    VX_STDLN_GetDecodingConfiguration(handle_, &configuration, &length);
    VX_STDLN_ConnectUser(handle_, 0, configuration, length);
    VX_OutputTraits output{};
    VX_GetOutputTraits(handle_, 0, &output);
    for (uint32_t i = 0; i < output.node_count; ++i) {
      VX_AnimationNodeInfo info{};
      VX_GetAnimationNodeInfo(handle_, 0, static_cast<int>(i), &info);
      nodes_.emplace_back(info.name);
    }
  }
  ~SelfPlayback() {
    if (handle_ != nullptr) VX_STDLN_DestroyTransceiver(handle_);
    self() = nullptr;
    VX_Shutdown();
  }
  SelfPlayback(const SelfPlayback&) = delete;
  SelfPlayback& operator=(const SelfPlayback&) = delete;

  bool valid() const { return handle_ != nullptr; }
  TransceiverPtr handle() const { return handle_; }
  static std::size_t packets() { return packetCount().load(); }

  // Feeds one piece without waiting.
  void input(const float* piece) { VX_Input(handle_, piece, kPiece, nullptr); }

  // Feeds one piece and waits (up to `patience`) for its packet, advances
  // the output by 10 ms and reads the first channel of every node into
  // `sink`. False when no packet came.
  bool step(const float* piece, float& sink, std::chrono::milliseconds patience = std::chrono::seconds(1)) {
    const std::size_t before = packets();
    input(piece);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool packet = true;
    while (packets() == before) {
      if (std::chrono::steady_clock::now() > deadline) {
        packet = false;
        break;
      }
      std::this_thread::yield();
    }
    VX_AdvanceOutput(handle_, 10.0f);
    for (const std::string& node : nodes_) {
      const float* values = nullptr;
      VX_GetOutputAnimation(handle_, 0, node.c_str(), &values);
      if (values != nullptr) sink += values[0];
    }
    return packet;
  }

 private:
  static std::atomic<TransceiverPtr>& self() {
    static std::atomic<TransceiverPtr> handle{nullptr};
    return handle;
  }
  static std::atomic<std::size_t>& packetCount() {
    static std::atomic<std::size_t> count{0};
    return count;
  }
  static void playBack(const char* data, size_t length) {
    VX_STDLN_Receive(self().load(), 0, data, length);
    packetCount().fetch_add(1);
  }

  TransceiverPtr handle_ = nullptr;
  std::vector<std::string> nodes_;
};

}  // namespace pavilion::bench
