// Joining and splitting the decoding configuration, including the malformed
// byte strings a receiver must refuse rather than read past.

#include "transport/decoding_configuration.h"

#include <gtest/gtest.h>

#include <string>

namespace pavilion::test {
namespace {

using transport::join_decoding_configuration;
using transport::split_decoding_configuration;

TEST(DecodingConfiguration, TheRigMessageLengthLeadsLittleEndian) {
  const std::string rig(300, 'r');
  const std::string joined = transport::join_decoding_configuration(rig, "player");
  ASSERT_EQ(joined.size(), 4 + 300 + 6u);
  EXPECT_EQ(joined.substr(0, 4), std::string("\x2c\x01\x00\x00", 4));
  const auto parts = transport::split_decoding_configuration(joined);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->rig_message, rig);
  EXPECT_EQ(parts->player_configuration, "player");
}

TEST(DecodingConfiguration, EmptyPartsSurviveTheTrip) {
  const auto parts = transport::split_decoding_configuration(transport::join_decoding_configuration("", ""));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->rig_message, "");
  EXPECT_EQ(parts->player_configuration, "");
}

TEST(DecodingConfiguration, BytesShorterThanTheirPrefixOrRigMessageAreRefused) {
  const std::string cases[] = {
      "",
      std::string("\x05\x00\x00", 3),
      std::string("\x05\x00\x00\x00" "abcd", 8),
      std::string("\xff\xff\xff\xff" "abcd", 8),
  };
  for (const std::string& bytes : cases)
    EXPECT_FALSE(transport::split_decoding_configuration(bytes).has_value()) << bytes.size() << " bytes";
  // Exactly the announced rig message and nothing after it is well formed.
  EXPECT_TRUE(transport::split_decoding_configuration(std::string("\x04\x00\x00\x00" "abcd", 8)).has_value());
}

}  // namespace
}  // namespace pavilion::test
