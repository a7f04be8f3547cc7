// What the host's message callback receives for a connection's messages.
#include "network/message_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pavilion::network {
namespace {

// Checks the mapping from message types to host codes, the text form of a message's key and value
// pairs, and the handler that wraps a host callback. recordMessage is a plain function without
// state of its own, so it copies its arguments into the global received, which the handler test
// reads after each call. Code 0 answers type 1 as well as the unlisted types tried here, so it
// does not identify a type by itself.
TEST(MessageData, HostCodesFollowTheTableAndUnknownTypesGiveZero) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> table = {
      {1, 0},  {3, 1},   {5, 2},   {7, 3},   {9, 4},   {11, 5},  {13, 6}, {15, 7},
      {16, 8}, {18, 9},  {19, 10}, {21, 11}, {24, 12}, {26, 13}, {27, 14},
      {0, 0},  {2, 0},   {17, 0},  {28, 0},  {1000, 0}};
  for (const auto& [type, code] : table) {
    EXPECT_EQ(hostCode(static_cast<MessageType>(type)), code) << "message type " << type;
  }
}

TEST(MessageData, TextListsEntriesInKeyOrder) {
  MessageData data;
  EXPECT_EQ(data.text(), "");
  data.set("user_ID", "7");
  data.set("session_ID", "");
  data.set("list_ID", "3");
  EXPECT_EQ(data.text(), ";list_ID,3;session_ID,;user_ID,7");
  EXPECT_EQ(data.get("user_ID"), "7");
  EXPECT_EQ(data.get("absent"), "");
}

struct Received {
  std::uint32_t code = 99;
  std::string text;
  std::string bytes;
  bool nullBytes = false;
};
Received received;

// Text must not be null, since it is assigned to a string directly; bytes may be, and nullBytes
// keeps that apart from an empty block.
void recordMessage(std::uint32_t code, const char* text, const char* bytes, std::size_t length) {
  received.code = code;
  received.text = text;
  received.nullBytes = bytes == nullptr;
  received.bytes = bytes != nullptr ? std::string(bytes, length) : std::string();
}

TEST(MessageData, HostHandlerPassesCodeTextAndBytes) {
  MessageHandler handler = hostMessageHandler(recordMessage);
  MessageData data;
  data.set("a", "1");
  // The embedded zero byte shows that the length travels along: a copy that stopped at the
  // terminator would hold only "h".
  const std::vector<char> header{'h', '\0', 'x'};
  handler(MessageType::PeerConfiguration, data, &header);
  EXPECT_EQ(received.code, 8u);
  EXPECT_EQ(received.text, ";a,1");
  EXPECT_EQ(received.bytes, std::string("h\0x", 3));

  handler(static_cast<MessageType>(3), data, nullptr);
  EXPECT_EQ(received.code, 1u);
  EXPECT_TRUE(received.nullBytes);

  // Without a host callback nothing is called and nothing fails.
  MessageHandler silent = hostMessageHandler(nullptr);
  // Restores code to 99, which no table row yields; a stray call would leave 8 here.
  received = Received{};
  silent(MessageType::PeerConfiguration, data, &header);
  EXPECT_EQ(received.code, 99u);
}

}  // namespace
}  // namespace pavilion::network
