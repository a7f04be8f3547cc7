#pragma once
// What the host-side tests share: an initialised library with its logs in a
// scratch folder, the speaking character's archives, the speech recording
// as float samples, and a packet queue that a sender's callback fills.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VX_Com.h"
#include "support/speech_sample.h"
#include "support/speaking_character.h"
#include "support/temp_folder.h"

namespace pavilion::test {

// Packets a sender's callback queued, taken by the host's thread.
class PacketQueue {
 public:
  void push(const char* data, size_t length) {
    std::lock_guard lock(mutex_);
    packets_.emplace_back(data, length);
    ++total_;
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out(packets_.begin(), packets_.end());
    packets_.clear();
    return out;
  }
  std::size_t total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> packets_;
  std::size_t total_ = 0;
};

// The queue the plain-function callback fills.
inline PacketQueue& sentPackets() {
  static PacketQueue queue;
  return queue;
}
inline void queuePacket(const char* data, size_t length) { sentPackets().push(data, length); }

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    if (std::getenv("VX_TEST_LOG") != nullptr) VX_SetLoggingLevel(2);
    ASSERT_EQ(VX_Initialize(), VX_OK);
    sentPackets().take();
  }
  void TearDown() override { EXPECT_EQ(VX_Shutdown(), VX_OK); }

  // A transceiver of the speaking character sending `flags`, with the
  // callback (null: it plays its own packets).
  TransceiverPtr create(int flags, VX_PacketCallback callback, int selection = 0) {
    const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
    TransceiverPtr handle = nullptr;
    EXPECT_EQ(VX_STDLN_CreateTransceiver(character_.voice.data(), character_.voice.size(), character_.face.data(),
                                         character_.face.size(), &traits, flags, callback, selection, 1, 0.3f,
                                         100.0f, &handle),
              VX_OK);
    return handle;
  }

  // The speech recording as 32-bit float samples at 16 kHz.
  static const std::vector<float>& speech() {
    static const std::vector<float> samples = [] {
      const std::vector<double> loaded = loadSpeech16k();
      return std::vector<float>(loaded.begin(), loaded.end());
    }();
    return samples;
  }

  // The transceiver's decoding configuration, as receivers connect to it.
  static std::string decodingConfiguration(TransceiverPtr sender) {
    const char* data = nullptr;
    size_t length = 0;
    EXPECT_EQ(VX_STDLN_GetDecodingConfiguration(sender, &data, &length), VX_OK);
    return data != nullptr ? std::string(data, length) : std::string();
  }

  // Waits (up to 10 s) until the sender's callback has sent `count` packets.
  static bool waitForPackets(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sentPackets().total() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  TempFolder data_;
  const SpeakingCharacter character_;
};

}  // namespace pavilion::test
