// The partner's configuration message: refused with a logged reason, and
// without any player being made or replaced, unless it is the first
// well-formed configuration of a user other than this side's that shows
// this side's link (any link when this side's is 0); accepted, it connects
// the user, opens the datagram gate and reports the header.
#include "network/configuration_intake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Serializer.pb.h"
#include "support/host_fixture.h"
#include "api/transceiver_handle.h"
#include "network/p2p_wire.h"
#include "transport/decoding_configuration.h"
#include "support/log_capture.h"

namespace pavilion::network {
namespace {

constexpr std::uint64_t kOwnUser = 1;
constexpr std::uint64_t kPartner = 2;

// Records how often the message handler ran and what it last received; a count of zero shows that
// a refused message reported nothing.
struct Reported {
  int count = 0;
  MessageType type{};
  std::vector<char> bytes;
};

// Gives each test a configuration taken from a real sending transceiver, and a receiving one to
// which the intake can add players. The tests build the intake themselves because the link it
// demands differs between them.
class ConfigurationIntakeTest : public test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The sender has motion and audio streams for its configuration to describe. The receiver is
    // created without stream flags; its players come from the intake.
    sender_ = create(VX_STREAM_MOTION | VX_STREAM_AUDIO, test::queuePacket);
    receiver_ = create(0, test::queuePacket);
    const char* data = nullptr;
    size_t length = 0;
    ASSERT_EQ(VX_STDLN_GetDecodingConfiguration(sender_, &data, &length), VX_OK);
    // The bytes are binary and may contain zeros, so the length is passed along.
    configuration_.assign(data, length);
    // The bytes are copied so that a test can look at them after take() has returned; a null
    // pointer is recorded as an empty vector.
    handler_ = [this](MessageType type, MessageData&, const std::vector<char>* bytes) {
      ++reported_.count;
      reported_.type = type;
      reported_.bytes = bytes != nullptr ? *bytes : std::vector<char>();
    };
  }
  void TearDown() override {
    // Both transceivers are destroyed before the base class tears down the host they were created
    // in.
    VX_STDLN_DestroyTransceiver(receiver_);
    VX_STDLN_DestroyTransceiver(sender_);
    HostTest::TearDown();
  }
  transport::Transceiver& transceiver() { return *api::transceiverOf(receiver_); }

  TransceiverPtr sender_ = nullptr;
  TransceiverPtr receiver_ = nullptr;
  std::string configuration_;
  MessageHandler handler_;
  Reported reported_;
  // The intake under test opens this same gate, so a test can ask it directly whether a datagram
  // would be admitted.
  DatagramGate gate_;
};

// The sender's configuration with its rig message replaced.
std::string withRig(const std::string& configuration, const std::string& archiveBytes) {
  // Only the rig is swapped and the player configuration is kept, so a refusal can be put down to
  // the rig.
  const auto parts = transport::splitDecodingConfiguration(configuration);
  Serializer::ControlRig rig;
  rig.add_data(archiveBytes);
  return transport::joinDecodingConfiguration(rig.SerializeAsString(), parts->playerConfiguration);
}

TEST_F(ConfigurationIntakeTest, MalformedOrForeignConfigurationsAreRefusedWithoutAPlayer) {
  ConfigurationIntake intake(kOwnUser, 0, transceiver(), handler_, gate_);
  const std::string valid = configurationMessage(kPartner, 5, configuration_);
  std::string cutShort = configuration_;
  cutShort[0] = '\xff';  // the rig message length now exceeds the bytes
  struct Case {
    std::string name;
    std::string message;
    std::uint64_t user;
    const char* logged;
  };
  // The user in each case names the player that must not exist afterwards. Messages of 15 and 0
  // bytes fail on the header's length; one of exactly 16 has a whole header but no configuration
  // behind it.
  const std::vector<Case> cases = {
      {"15 bytes", valid.substr(0, 15), kPartner, "shorter than its 16-byte header"},
      {"empty", std::string(), kPartner, "shorter than its 16-byte header"},
      {"exactly the header", valid.substr(0, 16), kPartner, "empty"},
      {"own user_ID", configurationMessage(kOwnUser, 5, configuration_), kOwnUser, "own user_ID"},
      {"rig not an archive", configurationMessage(kPartner, 5, withRig(configuration_, "not a zip archive")),
       kPartner, "rig does not load"},
      {"cut short", configurationMessage(kPartner, 5, cutShort), kPartner, "shorter than its length prefix"},
  };
  // One intake takes all the cases in turn, so its refusal count must end at the number of cases,
  // six.
  for (const Case& c : cases) {
    test::CapturedLog log;
    EXPECT_FALSE(intake.take(c.message)) << c.name;
    EXPECT_NE(log.finish().find(c.logged), std::string::npos) << c.name << ": " << log.finish();
    EXPECT_EQ(transceiver().player(c.user), nullptr) << c.name;
  }
  EXPECT_EQ(intake.refused(), cases.size());
  EXPECT_EQ(reported_.count, 0);
  EXPECT_FALSE(intake.partnerConnected());
}

TEST_F(ConfigurationIntakeTest, TheFirstValidConfigurationConnectsThePartnerAndLaterOnesChangeNothing) {
  ConfigurationIntake intake(kOwnUser, 0, transceiver(), handler_, gate_);
  gate_.setPartnerAddress(0x7F000001);
  const std::string message = configurationMessage(kPartner, 0xABCDEF, configuration_);
  ASSERT_TRUE(intake.take(message));
  EXPECT_EQ(reported_.count, 1);
  EXPECT_EQ(reported_.type, MessageType::PeerConfiguration);
  // The handler gets just the 16-byte header, not the configuration that follows it.
  EXPECT_EQ(std::string(reported_.bytes.begin(), reported_.bytes.end()), message.substr(0, 16));
  // The pointer is kept so that the later messages can be shown to leave this very player in
  // place.
  const transport::Player* player = transceiver().player(kPartner);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(intake.partnerUser(), kPartner);

  // The gate now admits the partner's datagrams.
  Serializer::Packet packet;
  packet.set_frame_index(0);
  // A datagram is the user ID in eight bytes followed by the serialized packet.
  std::string datagram(8, '\0');
  writeUserId(kPartner, datagram.data());
  datagram += packet.SerializeAsString();
  EXPECT_TRUE(gate_.admit(0x7F000001, datagram));

  test::CapturedLog log;
  // The first repeat comes from the connected partner, the second from a new user; both are
  // refused once a partner is playing.
  EXPECT_FALSE(intake.take(message));
  EXPECT_FALSE(intake.take(configurationMessage(3, 1, configuration_)));
  EXPECT_NE(log.finish().find("already connected and playing"), std::string::npos);
  EXPECT_EQ(transceiver().player(kPartner), player);
  EXPECT_EQ(transceiver().player(3), nullptr);
  EXPECT_EQ(reported_.count, 1);
}

TEST_F(ConfigurationIntakeTest, WithALinkOnlyAConfigurationShowingTheSameLinkConnects) {
  constexpr std::uint64_t kLink = 0x5EC2E7C0DE;
  ConfigurationIntake intake(kOwnUser, kLink, transceiver(), handler_, gate_);
  // The wrong links include a near miss (one higher), the right digits shifted by a byte, and
  // every bit flipped. Zero is refused too: it means "any link" only when it is this side's own.
  for (const std::uint64_t other : {std::uint64_t{0}, kLink + 1, kLink << 8, ~kLink}) {
    test::CapturedLog log;
    EXPECT_FALSE(intake.take(configurationMessage(kPartner, other, configuration_))) << other;
    EXPECT_NE(log.finish().find("shows another link"), std::string::npos) << log.finish();
    EXPECT_EQ(transceiver().player(kPartner), nullptr) << other;
  }
  EXPECT_EQ(intake.refused(), 4u);
  EXPECT_EQ(reported_.count, 0);
  EXPECT_FALSE(intake.partnerConnected());

  // The partner that shows the link still connects after the strangers.
  const std::string message = configurationMessage(kPartner, kLink, configuration_);
  // The same intake that refused four messages accepts this one, so a refusal does not close it to
  // the real partner.
  ASSERT_TRUE(intake.take(message));
  EXPECT_NE(transceiver().player(kPartner), nullptr);
  EXPECT_EQ(reported_.count, 1);
  EXPECT_EQ(std::string(reported_.bytes.begin(), reported_.bytes.end()), message.substr(0, 16));
}

}  // namespace
}  // namespace pavilion::network
