// A transceiver whose engine step fails: VX_Input reports the failure from
// then on instead of taking audio that nothing will process, and
// VX_UpdateInputTraits runs the engine again. The character's engine is a
// source feeding a filter that throws from every step.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/archive_builder.h"
#include "support/engine_fixture.h"
#include "support/host_fixture.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

constexpr std::size_t kFrame = 160;

class HostEngineFailure : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    resources::ResourceManager::registerType("rt_test_throw", [] { return std::make_unique<Thrower>(); });
  }
  void TearDown() override {
    resources::ResourceManager::unregisterType("rt_test_throw");
    HostTest::TearDown();
  }

  // A transceiver of the failing character; its packets go to the queue.
  TransceiverPtr createFailing() {
    const std::vector<std::uint8_t> bytes = buildArchive(
        {{"voice.m.engine", EngineConfig({"rt_test_throw"}, {"0,resampled_audio,1,in"}).xml()}});
    const std::string archive(bytes.begin(), bytes.end());
    const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
    TransceiverPtr handle = nullptr;
    EXPECT_EQ(VX_STDLN_CreateTransceiver(archive.data(), archive.size(), archive.data(),
                                         archive.size(), &traits, VX_STREAM_MOTION, queuePacket, 0,
                                         1, 0.3f, 100.0f, &handle),
              VX_OK);
    return handle;
  }

  // Feeds one frame at a time (up to 10 s) while VX_Input answers VX_OK;
  // returns the first other status.
  VX_Status feedUntilRefused(TransceiverPtr handle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    VX_Status status = VX_OK;
    while (status == VX_OK && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      status = VX_Input(handle, frame_.data(), kFrame, nullptr);
    }
    return status;
  }

  const std::vector<float> frame_ = std::vector<float>(kFrame, 0.25f);
};

TEST_F(HostEngineFailure, LaterInputsReportTheFailedStepUntilTheTraitsAreUpdated) {
  TransceiverPtr handle = createFailing();
  ASSERT_NE(handle, nullptr);
  CapturedLog log;
  // The engine is alive when the first frame comes: it is stored.
  ASSERT_EQ(VX_Input(handle, frame_.data(), kFrame, nullptr), VX_OK);
  EXPECT_EQ(feedUntilRefused(handle), VX_ERR_ENGINE_FAILED);
  // The failure stays: no input is taken any more.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(VX_Input(handle, frame_.data(), kFrame, nullptr), VX_ERR_ENGINE_FAILED);
  // 0 samples store nothing, but the engine's state is still what counts.
  EXPECT_EQ(VX_Input(handle, frame_.data(), 0, nullptr), VX_ERR_ENGINE_FAILED);

  // Updating the traits gives the engine a fresh start: it takes audio again,
  // and its filter, run again, fails again.
  const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
  ASSERT_EQ(VX_UpdateInputTraits(&traits, handle), VX_OK);
  EXPECT_EQ(VX_Input(handle, frame_.data(), kFrame, nullptr), VX_OK);
  EXPECT_EQ(feedUntilRefused(handle), VX_ERR_ENGINE_FAILED);

  const std::string& logged = log.finish();
  EXPECT_NE(logged.find("Exception raised in Engine : thrower failed"), std::string::npos)
      << logged;
  EXPECT_NE(
      logged.find("[DERIR::Transceiver] : The engine stopped after a failed step (thrower failed)"),
      std::string::npos)
      << logged;
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK);
}

TEST_F(HostEngineFailure, OtherTransceiversKeepWorking) {
  TransceiverPtr failing = createFailing();
  TransceiverPtr healthy = create(VX_STREAM_MOTION, queuePacket);
  ASSERT_NE(failing, nullptr);
  ASSERT_NE(healthy, nullptr);
  ASSERT_EQ(VX_Input(failing, frame_.data(), kFrame, nullptr), VX_OK);
  EXPECT_EQ(feedUntilRefused(failing), VX_ERR_ENGINE_FAILED);
  const std::size_t before = sentPackets().total();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(VX_Input(healthy, frame_.data(), kFrame, nullptr), VX_OK);
  EXPECT_TRUE(waitForPackets(before + 1));
}

}  // namespace
}  // namespace pavilion::test
