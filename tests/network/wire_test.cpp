// The peer-to-peer wire formats: what each parser accepts and what it
// refuses, with the reason.
#include "network/p2p_wire.h"

#include <gtest/gtest.h>

#include <string>

namespace pavilion::network {
namespace {

// A partner address message is 22 bytes long and holds a NUL-terminated IPv4 address. The cases
// vary one property at a time: the length, the terminator, or the text before it.
TEST(Wire, PartnerAddressMessagesAreCheckedBeforeUse) {
  struct Case {
    std::string message;
    bool accepted;
    std::string expected;  // the address, or a word of the reason
  };
  // This message is 22 bytes, so cutting it to 21 or adding one byte tests the length check on
  // both sides.
  const std::string padded = partnerAddressMessage("10.213.0.2");
  const std::vector<Case> cases = {
      {padded, true, "10.213.0.2"},
      {partnerAddressMessage("255.255.255.255"), true, "255.255.255.255"},
      {std::string(22, 'A'), false, "NUL"},                          // no terminator anywhere
      {std::string("10.213.0.2") + std::string(12, '7'), false, "NUL"},  // digits to the end
      {padded.substr(0, 21), false, "21 bytes"},
      {padded + '\0', false, "23 bytes"},
      {std::string(), false, "0 bytes"},
      {partnerAddressMessage("not.an.address"), false, "IPv4"},
      {partnerAddressMessage(""), false, "IPv4"},
      {partnerAddressMessage("::1"), false, "IPv4"},
  };
  // The reason is fresh for each case, so text left by an earlier refusal cannot satisfy a later
  // one.
  for (const Case& c : cases) {
    std::string reason;
    const auto address = parsePartnerAddress(c.message, &reason);
    EXPECT_EQ(address.has_value(), c.accepted) << c.expected;
    if (c.accepted) {
      EXPECT_EQ(*address, c.expected);
    } else {
      EXPECT_NE(reason.find(c.expected), std::string::npos) << reason;
    }
  }
  // Twenty-two characters would fill the message and leave no byte for the NUL, so the builder
  // throws.
  EXPECT_THROW(partnerAddressMessage(std::string(22, '1')), std::invalid_argument);
}

TEST(Wire, ConfigurationMessageCarriesHeaderAndConfiguration) {
  // The explicit length of 7 keeps the NUL inside the configuration; without it the string would
  // end at "conf".
  const std::string message = configurationMessage(0x0102030405060708ull, 42, std::string("conf\0ig", 7));
  ASSERT_EQ(message.size(), 16u + 7u);
  EXPECT_EQ(message[0], '\x08');  // little-endian
  EXPECT_EQ(message[7], '\x01');
  std::string reason;
  const auto parsed = parseConfigurationMessage(message, &reason);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->user, 0x0102030405060708ull);
  EXPECT_EQ(parsed->link, 42u);
  EXPECT_EQ(parsed->header, std::string_view(message).substr(0, 16));
  EXPECT_EQ(parsed->configuration, std::string("conf\0ig", 7));

  // Exactly the header: parsed, with an empty configuration (the receiver
  // refuses that when it connects).
  const auto headerOnly = parseConfigurationMessage(message.substr(0, 16), &reason);
  ASSERT_TRUE(headerOnly);
  EXPECT_TRUE(headerOnly->configuration.empty());

  // Eight bytes hold a whole user id, yet the message is still refused because the header needs
  // all 16.
  for (std::size_t length : {0u, 1u, 8u, 15u}) {
    EXPECT_FALSE(parseConfigurationMessage(message.substr(0, length), &reason)) << length;
    EXPECT_NE(reason.find("16-byte header"), std::string::npos);
  }
}

// The beacon is built by count because a string made from the literal "\0" would be empty.
TEST(Wire, OnlyTheOneZeroByteIsABeacon) {
  EXPECT_TRUE(isBeacon(std::string(1, '\0')));
  EXPECT_FALSE(isBeacon(""));
  EXPECT_FALSE(isBeacon("x"));
  EXPECT_FALSE(isBeacon(std::string(2, '\0')));
}

TEST(Wire, UserIdRoundTripsLittleEndian) {
  char bytes[8];
  writeUserId(0xFEDCBA9876543210ull, bytes);
  // 0x10 is the lowest byte of the id. Several higher bytes, such as 0xFE, have their top bit set,
  // so a reader that sign-extended them would fail the round trip.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x10);
  EXPECT_EQ(readUserId(bytes), 0xFEDCBA9876543210ull);
}

}  // namespace
}  // namespace pavilion::network
