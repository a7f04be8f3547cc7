// The peer-to-peer exports' refusals, which never reach the network: null
// traits, a null out pointer, handles the library did not give.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/host_fixture.h"

namespace pavilion::test {
namespace {

// Calls the peer-to-peer C functions with arguments they must turn down and checks the status each
// returns. Where a refusal could leave a trace, the tests also look at the out pointer, the
// exception text or the handle that was passed. The fixture supplies the character data, so
// creation is given real voice and face buffers and differs only in the argument under test.
class PeerToPeerExports : public HostTest {};

TEST_F(PeerToPeerExports, NullTraitsAreRefusedAtOnceWithoutAConnection) {
  // A non-null marker that is compared but never dereferenced; starting from null would hide a
  // call that cleared the pointer on failure.
  VX_ConnectionPtr connection = reinterpret_cast<VX_ConnectionPtr>(0x1);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(VX_P2P_CreateConnection(2, 0, character_.voice.data(), character_.voice.size(), character_.face.data(),
                                    character_.face.size(), nullptr, VX_STREAM_MOTION | VX_STREAM_AUDIO, 0, 1, 0.0f,
                                    0.0f, nullptr, &connection),
            VX_ERR_INPUT_TRAITS);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
  EXPECT_EQ(connection, reinterpret_cast<VX_ConnectionPtr>(0x1)) << "nothing was created";
}

TEST_F(PeerToPeerExports, ANullOutPointerFailsBeforeAnythingIsBuilt) {
  // Filled-in traits keep the null traits refusal from answering first.
  const VX_InputTraits traits{VX_SAMPLE_F32, 2, 0};
  EXPECT_EQ(VX_P2P_CreateConnection(2, 0, character_.voice.data(), character_.voice.size(), character_.face.data(),
                                    character_.face.size(), &traits, VX_STREAM_MOTION | VX_STREAM_AUDIO, 0, 1, 0.0f,
                                    0.0f, nullptr, nullptr),
            VX_ERR_EXCEPTION);
  EXPECT_NE(std::string(VX_GetExceptionText()).find("null out pointer"), std::string::npos);
}

TEST_F(PeerToPeerExports, HandlesTheLibraryDidNotGiveAreRefused) {
  // The address of a local is non-null and readable, so a null check alone could not refuse it.
  int foreign = 0;
  TransceiverPtr transceiver = reinterpret_cast<TransceiverPtr>(0x1);
  EXPECT_EQ(VX_P2P_GetTransceiver(&foreign, &transceiver), VX_ERR_TRANSCEIVER);
  EXPECT_EQ(VX_P2P_GetTransceiver(nullptr, &transceiver), VX_ERR_TRANSCEIVER);
  EXPECT_EQ(VX_P2P_DestroyConnection(&foreign), VX_ERR_TRANSCEIVER);
  EXPECT_EQ(VX_P2P_DestroyConnection(nullptr), VX_ERR_TRANSCEIVER);
  // A standalone transceiver is no peer-to-peer connection.
  TransceiverPtr standalone = create(VX_STREAM_MOTION, queuePacket);
  EXPECT_EQ(VX_P2P_DestroyConnection(standalone), VX_ERR_TRANSCEIVER);
  // Succeeds only if the refused call above left the transceiver alive, and releases it.
  EXPECT_EQ(VX_STDLN_DestroyTransceiver(standalone), VX_OK);
}

}  // namespace
}  // namespace pavilion::test
