// A decoding configuration comes from another host or a peer: the rig
// archive inside may unpack only to a bounded size. A few kilobytes that
// unpack to megabytes beyond it are refused with VX_ERR_USER and a logged
// reason; a rig within it connects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Serializer.pb.h"
#include "resources/archive_limits.h"
#include "resources/resource_archive.h"
#include "support/host_fixture.h"
#include "support/log_capture.h"
#include "transport/decoding_configuration.h"

namespace pavilion::test {
namespace {

class DecodingConfigurationLimits : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    sender_ = create(VX_STREAM_MOTION, nullptr);
    receiver_ = create(0, nullptr);
    ASSERT_NE(sender_, nullptr);
    ASSERT_NE(receiver_, nullptr);
    configuration_ = decodingConfiguration(sender_);
    ASSERT_FALSE(configuration_.empty());
  }

  // The sender's configuration with its rig document followed by a comment
  // that makes it `size` bytes long.
  std::string paddedTo(std::size_t size) const {
    const auto parts = transport::splitDecodingConfiguration(configuration_);
    EXPECT_TRUE(parts.has_value());
    Serializer::ControlRig message;
    EXPECT_TRUE(message.ParseFromString(parts->rigMessage));
    const std::string& archiveBytes = message.data(0);
    auto shipped = std::make_shared<resources::ResourceArchive>(archiveBytes.data(), archiveBytes.size());
    const std::string name = shipped->find("*.ctr").fullName();
    std::string rig;
    EXPECT_EQ(shipped->extract(name, rig), resources::StatusOk);
    const std::string open = "<!--";
    const std::string close = "-->\n";
    EXPECT_LT(rig.size() + open.size() + close.size(), size);
    rig += open + std::string(size - rig.size() - open.size() - close.size(), 'x') + close;

    resources::ResourceArchive padded;
    EXPECT_EQ(padded.addEntry(name, rig), resources::StatusOk);
    std::vector<std::uint8_t> bytes;
    padded.bufferTo(bytes);
    message.set_data(0, std::string(bytes.begin(), bytes.end()));
    return transport::joinDecodingConfiguration(message.SerializeAsString(), parts->playerConfiguration);
  }

  TransceiverPtr sender_ = nullptr;
  TransceiverPtr receiver_ = nullptr;
  std::string configuration_;
};

TEST_F(DecodingConfigurationLimits, RigArchiveBeyondTheLimitIsRefused) {
  const std::uint64_t limit = resources::kShippedRigLimits.totalBytes;
  const std::string within = paddedTo(limit / 2);
  EXPECT_EQ(VX_STDLN_ConnectUser(receiver_, 1, within.data(), within.size()), VX_OK);
  EXPECT_EQ(VX_STDLN_DisconnectUser(receiver_, 1), VX_OK);

  const std::string beyond = paddedTo(limit + 1);
  EXPECT_LT(beyond.size(), limit / 100);  // small as it travels
  CapturedLog log;
  EXPECT_EQ(VX_STDLN_ConnectUser(receiver_, 2, beyond.data(), beyond.size()), VX_ERR_USER);
  EXPECT_NE(log.finish().find("the limit is " + std::to_string(limit) + " bytes"), std::string::npos)
      << log.finish();
  EXPECT_EQ(VX_STDLN_DisconnectUser(receiver_, 2), VX_ERR_USER);
}

}  // namespace
}  // namespace pavilion::test
