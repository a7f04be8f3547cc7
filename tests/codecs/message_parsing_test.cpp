// Reading messages from outside bytes: whole messages parse; truncated,
// incomplete and foreign bytes are refused without libprotobuf printing
// anything to standard error.
#include <gtest/gtest.h>

#include <string>

#include "Serializer.pb.h"
#include "codecs/message_parsing.h"

namespace pavilion::codecs {
namespace {

// Each test builds packet or configuration bytes with the generated protobuf classes, hands them
// to parseCompleteMessage and captures standard error around the call. Bytes with a required field
// missing are written with SerializePartialAsString, which skips the check for required fields.
std::string packetBytes(bool withFrameIndex) {
  Serializer::Packet packet;
  packet.add_audio_data("abc");
  packet.add_motion_data("de");
  if (withFrameIndex) packet.set_frame_index(7);
  return packet.SerializePartialAsString();
}

struct Case {
  const char* name;
  std::string bytes;
  bool parses;
};

TEST(MessageParsing, RefusesWhatIsNotAWholePacketAndPrintsNothing) {
  const std::string whole = packetBytes(true);
  // Empty bytes are well-formed protobuf with no fields, so that case is refused only because the
  // required frame index is missing. Cutting the last byte of the whole packet removes the value 7
  // and leaves the tag of field 5 without a value.
  const Case cases[] = {
      {"whole packet", whole, true},
      {"no frame index", packetBytes(false), false},
      {"empty", "", false},
      {"truncated", whole.substr(0, whole.size() - 1), false},
      {"foreign bytes", std::string("\xff\xff\xff\xff\xff", 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serializer::Packet packet;
    // googletest allows one capture of standard error at a time, so each round must end its
    // capture before the next begins. The result is stored first, and the checks run once the
    // capture is over.
    testing::internal::CaptureStderr();
    const bool parsed = parseCompleteMessage(packet, c.bytes);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(parsed, c.parses);
    EXPECT_EQ(printed, "");
    if (parsed) {
      EXPECT_EQ(packet.frame_index(), 7u);
      EXPECT_EQ(packet.audio_data(0), "abc");
    }
  }
}

TEST(MessageParsing, RefusesAConfigurationWithoutItsRequiredCodecs) {
  Serializer::PlayerConfiguration configuration;
  // Only one required field is set, so these bytes are well formed but incomplete, and the nested
  // codec descriptors are among what is missing.
  configuration.set_motion_output(true);
  Serializer::PlayerConfiguration read;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parseCompleteMessage(read, configuration.SerializePartialAsString()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace pavilion::codecs
