// A careless or hostile host: handles of the wrong kind or already
// destroyed, calls from inside the library's own callbacks, input traits
// out of range and decoding configurations cut short. Every one is answered
// with a status; none crashes, aborts or hangs the host.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/host_fixture.h"

namespace pavilion::test {
namespace {

// At 16 kHz, the rate of kFloat16k, 160 samples are 10 ms of audio.
constexpr std::size_t kFrame = 160;
// The second field is a rate code and not a rate in hertz; the third is the size of the user data
// in bytes, here none.
const VX_InputTraits kFloat16k{VX_SAMPLE_F32, 2, 0};

using HostMisuse = HostTest;

// Every export that takes a transceiver handle, called with `handle`.
struct TransceiverCall {
  // Goes into the failure message, since all the calls share one expectation in
  // expectEveryCallRefuses.
  const char* name;
  std::function<VX_Status(TransceiverPtr)> call;
};

// Each entry passes good arguments apart from the handle, so that a refusal can only be about the
// handle. Destroying comes last: should a bad handle be accepted after all, the other calls have
// already been tried on it.
const std::vector<TransceiverCall>& transceiverCalls() {
  // Static storage lets the lambdas below use the array without capturing it, and keeps it alive
  // for as long as the list.
  static const float samples[kFrame] = {};
  static const std::vector<TransceiverCall> calls = {
      {"VX_Input", [](TransceiverPtr h) { return VX_Input(h, samples, kFrame, nullptr); }},
      {"VX_AdvanceOutput", [](TransceiverPtr h) { return VX_AdvanceOutput(h, 10.0f); }},
      {"VX_SetMood", [](TransceiverPtr h) { return VX_SetMood(h, "happy"); }},
      {"VX_SetIntensity", [](TransceiverPtr h) { return VX_SetIntensity(h, 0.5f); }},
      {"VX_GetCurrentIntensity",
       [](TransceiverPtr h) {
         float value = 0.0f;
         return VX_GetCurrentIntensity(h, &value);
       }},
      {"VX_GetOutputTraits",
       [](TransceiverPtr h) {
         VX_OutputTraits traits{};
         return VX_GetOutputTraits(h, 0, &traits);
       }},
      {"VX_GetOutputAudio",
       [](TransceiverPtr h) {
         const void* data = nullptr;
         int count = 0;
         return VX_GetOutputAudio(h, 0, &data, &count);
       }},
      {"VX_UpdateInputTraits", [](TransceiverPtr h) { return VX_UpdateInputTraits(&kFloat16k, h); }},
      {"VX_STDLN_Receive", [](TransceiverPtr h) { return VX_STDLN_Receive(h, 1, "x", 1); }},
      {"VX_STDLN_DisconnectUser", [](TransceiverPtr h) { return VX_STDLN_DisconnectUser(h, 1); }},
      {"VX_STDLN_DestroyTransceiver", [](TransceiverPtr h) { return VX_STDLN_DestroyTransceiver(h); }},
  };
  return calls;
}

// Expects the same status from every entry. EXPECT_EQ does not stop the loop, so one run names
// every call that let the handle through.
void expectEveryCallRefuses(TransceiverPtr handle, const std::string& what) {
  for (const auto& call : transceiverCalls()) {
    EXPECT_EQ(call.call(handle), VX_ERR_TRANSCEIVER) << call.name << " with " << what;
  }
}

TEST_F(HostMisuse, HandlesOfTheWrongKindAreRefused) {
  // A connection is a live object of the library itself, so being known to the library is not
  // enough: the handle's kind must count. VX_DestroyConnection answering VX_OK at the end shows
  // that the refused calls, VX_STDLN_DestroyTransceiver among them, left the connection standing.
  VX_ConnectionPtr connection = nullptr;
  ASSERT_EQ(VX_CreateConnection(nullptr, nullptr, &connection), VX_OK);
  expectEveryCallRefuses(static_cast<TransceiverPtr>(connection), "a server connection's handle");

  // Readable, non-null memory that the library never handed out.
  double notAHandle[4] = {1.5, 2.5, 3.5, 4.5};
  expectEveryCallRefuses(static_cast<TransceiverPtr>(notAHandle), "the address of host memory");
  EXPECT_EQ(VX_DestroyConnection(connection), VX_OK);
}

TEST_F(HostMisuse, StaleHandlesAreRefused) {
  TransceiverPtr destroyed = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, nullptr);
  ASSERT_NE(destroyed, nullptr);
  ASSERT_EQ(VX_STDLN_DestroyTransceiver(destroyed), VX_OK);
  // Tried before the next create, because a new transceiver could be given the same handle value
  // and make the stale one valid again.
  expectEveryCallRefuses(destroyed, "a destroyed transceiver");

  TransceiverPtr beforeShutdown = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, nullptr);
  ASSERT_NE(beforeShutdown, nullptr);
  ASSERT_EQ(VX_Shutdown(), VX_OK);
  // The library is started again first, so that the refusals concern the old handle and not a
  // library that is shut down.
  ASSERT_EQ(VX_Initialize(), VX_OK);
  expectEveryCallRefuses(beforeShutdown, "a transceiver VX_Shutdown destroyed");

  // A connection's transceiver handle dies with the connection.
  VX_ConnectionPtr connection = nullptr;
  ASSERT_EQ(VX_CreateConnection(nullptr, nullptr, &connection), VX_OK);
  TransceiverPtr ofConnection = nullptr;
  ASSERT_EQ(VX_GetTransceiver(connection, &ofConnection), VX_OK);
  ASSERT_EQ(VX_DestroyConnection(connection), VX_OK);
  expectEveryCallRefuses(ofConnection, "the transceiver handle of a destroyed connection");
}

// What the packet callback does, with the handle of its own transceiver.
std::atomic<TransceiverPtr> callbackHandle{nullptr};
// Not atomic, so the order of writes protects it: the test sets it while no transceiver with this
// callback exists, and the callback reads it only after loading a non-null callbackHandle, which
// is stored later.
std::function<VX_Status(TransceiverPtr)> callbackAction;
// Limits the action to one run per case, however many packets follow.
std::atomic<bool> acted{false};
// -1 means that the action has not returned yet; no case expects that value.
std::atomic<VX_Status> actionStatus{-1};

// Queues the packet, then runs the case's action while the library is still inside its callback.
// Packets that come before the test has stored the handle are only queued: the null check comes
// first, so they do not use up the single run.
void reenteringCallback(const char* data, size_t length) {
  sentPackets().push(data, length);
  TransceiverPtr handle = callbackHandle.load();
  if (handle == nullptr || acted.exchange(true)) return;
  actionStatus = callbackAction(handle);
}

struct ReentryCase {
  const char* name;
  std::function<VX_Status(TransceiverPtr)> action;
  VX_Status expected;
};

// Calls that would tear down or restart what the callback is running in must answer
// VX_ERR_IN_CALLBACK; calls that only set a value, read one or advance the output must work as
// usual.
TEST_F(HostMisuse, CallsFromInsideThePacketCallbackNeverAbortOrHang) {
  const std::vector<ReentryCase> cases = {
      {"destroy its own transceiver", [](TransceiverPtr h) { return VX_STDLN_DestroyTransceiver(h); },
       VX_ERR_IN_CALLBACK},
      {"shut the library down", [](TransceiverPtr) { return VX_Shutdown(); }, VX_ERR_IN_CALLBACK},
      {"initialise the library", [](TransceiverPtr) { return VX_Initialize(); }, VX_ERR_IN_CALLBACK},
      {"update its input traits", [](TransceiverPtr h) { return VX_UpdateInputTraits(&kFloat16k, h); },
       VX_ERR_IN_CALLBACK},
      {"set the mood", [](TransceiverPtr h) { return VX_SetMood(h, "happy"); }, VX_OK},
      {"read the intensity",
       [](TransceiverPtr h) {
         float value = 0.0f;
         return VX_GetCurrentIntensity(h, &value);
       },
       VX_OK},
      {"advance its output", [](TransceiverPtr h) { return VX_AdvanceOutput(h, 10.0f); }, VX_OK},
  };
  const std::vector<float>& samples = speech();
  for (const auto& c : cases) {
    callbackAction = c.action;
    // Both flags are reset before the new transceiver exists, so no callback can see the state of
    // the previous case.
    acted = false;
    actionStatus = -1;
    TransceiverPtr handle = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, reenteringCallback);
    ASSERT_NE(handle, nullptr) << c.name;
    callbackHandle = handle;
    // Feeds at most 20 frames, 3200 samples or 0.2 s of speech, and stops as soon as a packet has
    // set off the action.
    for (std::size_t n = 0; n < 20 && !acted; ++n) {
      EXPECT_EQ(VX_Input(handle, samples.data() + n * kFrame, kFrame, nullptr), VX_OK) << c.name;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // acted is set before the action runs, so its result needs a wait of its own. An action that
    // has not returned within 10 s leaves -1, which the expectation below reports under the case's
    // name.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (actionStatus.load() == -1 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(actionStatus.load(), c.expected) << c.name;
    callbackHandle = nullptr;
    // The transceiver is whole: it takes audio and goes away normally.
    EXPECT_EQ(VX_Input(handle, samples.data(), kFrame, nullptr), VX_OK) << c.name;
    // The very call that was refused inside the callback succeeds from the test's thread, so the
    // refusal was about the place of the call and did not harm the handle.
    EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK) << c.name;
  }
}

TEST_F(HostMisuse, InputTraitsOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    VX_InputTraits traits;
  };
  // Each case spoils one field and keeps the others valid. 2^31 is 2147483648, one more than a
  // signed 32-bit integer can hold.
  const std::vector<Case> cases = {
      {"sample type 99", {99, 2, 0}},
      {"rate code 99", {VX_SAMPLE_F32, 99, 0}},
      {"rate code -5", {VX_SAMPLE_F32, -5, 0}},
      {"user data of 2^31 bytes", {VX_SAMPLE_F32, 2, 1u << 31}},
  };
  TransceiverPtr handle = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, nullptr);
  ASSERT_NE(handle, nullptr);
  for (const auto& c : cases) {
    // Starts as null, so the check after the call shows that a refused creation hands out no
    // handle.
    TransceiverPtr refused = nullptr;
    EXPECT_EQ(VX_STDLN_CreateTransceiver(character_.voice.data(), character_.voice.size(), character_.face.data(),
                                         character_.face.size(), &c.traits, VX_STREAM_MOTION | VX_STREAM_AUDIO,
                                         nullptr, 0, 1, 0.3f, 100.0f, &refused),
              VX_ERR_INPUT_TRAITS)
        << c.name;
    EXPECT_EQ(refused, nullptr) << c.name;
    // The same traits go to a living transceiver, as creating and updating must both check them.
    EXPECT_EQ(VX_UpdateInputTraits(&c.traits, handle), VX_ERR_INPUT_TRAITS) << c.name;
  }
  // The refused updates left the transceiver as it was: it still takes
  // 16 kHz float audio.
  EXPECT_EQ(VX_Input(handle, speech().data(), kFrame, nullptr), VX_OK);
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(handle), VX_OK);
}

TEST_F(HostMisuse, ConfigurationsCutShortAreRefused) {
  TransceiverPtr sender = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, queuePacket);
  TransceiverPtr receiver = create(0, nullptr);
  ASSERT_NE(sender, nullptr);
  ASSERT_NE(receiver, nullptr);
  const std::string configuration = decodingConfiguration(sender);
  ASSERT_FALSE(configuration.empty());
  // Cuts 1 to 64 bytes off the end, one length at a time, so the data breaks off at many different
  // places and not just at one convenient boundary.
  for (size_t cut = 1; cut <= 64; ++cut) {
    EXPECT_EQ(VX_STDLN_ConnectUser(receiver, 7, configuration.data(), configuration.size() - cut), VX_ERR_USER)
        << "cut by " << cut << " bytes";
    // No user 7 may remain from the refused connection; a half-connected one would make this
    // answer VX_OK.
    EXPECT_EQ(VX_STDLN_DisconnectUser(receiver, 7), VX_ERR_USER) << "cut by " << cut << " bytes";
  }
  // The same id connects with the whole configuration, so the refusals above came from the missing
  // bytes and did not block the id.
  EXPECT_EQ(VX_STDLN_ConnectUser(receiver, 7, configuration.data(), configuration.size()), VX_OK);
  VX_OutputTraits traits{};
  EXPECT_EQ(VX_GetOutputTraits(receiver, 7, &traits), VX_OK);
  // At least one node shows that the accepted configuration really gave the user an output to
  // read.
  EXPECT_GT(traits.node_count, 0u);
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(receiver), VX_OK);
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(sender), VX_OK);
}

}  // namespace
}  // namespace pavilion::test
