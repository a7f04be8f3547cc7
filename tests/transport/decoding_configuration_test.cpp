// Joining and splitting the decoding configuration, including the malformed
// byte strings a receiver must refuse rather than read past.

#include "transport/decoding_configuration.h"

#include <gtest/gtest.h>

#include <string>

namespace pavilion::test {
namespace {

using transport::joinDecodingConfiguration;
using transport::splitDecodingConfiguration;

TEST(DecodingConfiguration, TheRigMessageLengthLeadsLittleEndian) {
  const std::string rig(300, 'r');
  const std::string joined = transport::joinDecodingConfiguration(rig, "player");
  ASSERT_EQ(joined.size(), 4 + 300 + 6u);
  EXPECT_EQ(joined.substr(0, 4), std::string("\x2c\x01\x00\x00", 4));
  const auto parts = transport::splitDecodingConfiguration(joined);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->rigMessage, rig);
  EXPECT_EQ(parts->playerConfiguration, "player");
}

TEST(DecodingConfiguration, EmptyPartsSurviveTheTrip) {
  const auto parts = transport::splitDecodingConfiguration(transport::joinDecodingConfiguration("", ""));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->rigMessage, "");
  EXPECT_EQ(parts->playerConfiguration, "");
}

TEST(DecodingConfiguration, BytesShorterThanTheirPrefixOrRigMessageAreRefused) {
  const std::string cases[] = {
      "",
      std::string("\x05\x00\x00", 3),
      std::string("\x05\x00\x00\x00" "abcd", 8),
      std::string("\xff\xff\xff\xff" "abcd", 8),
  };
  for (const std::string& bytes : cases)
    EXPECT_FALSE(transport::splitDecodingConfiguration(bytes).has_value()) << bytes.size() << " bytes";
  // Exactly the announced rig message and nothing after it is well formed.
  EXPECT_TRUE(transport::splitDecodingConfiguration(std::string("\x04\x00\x00\x00" "abcd", 8)).has_value());
}

}  // namespace
}  // namespace pavilion::test
