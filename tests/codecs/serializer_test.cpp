// The packet schema: field layout as peers expect it, required fields and
// malformed input.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <string>

#include "Serializer.pb.h"

namespace pavilion::codecs {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;

// The generated descriptors are compared with a table that has one row per field, and messages are
// then serialised, parsed, cut short and damaged to see what the schema accepts. Rows are looked
// up by message name and field number, and counted per message so that a field without a row is
// noticed too. Incomplete messages are written with the partial serialiser, so that it is the
// parse that refuses them.
struct FieldRow {
  const char* message;
  int number;
  FieldDescriptor::Label label;
  FieldDescriptor::Type type;
  const char* name;
  const char* typeName;  // message or enum type of the field, else ""
};

constexpr auto kRequired = FieldDescriptor::LABEL_REQUIRED;
constexpr auto kOptional = FieldDescriptor::LABEL_OPTIONAL;
constexpr auto kRepeated = FieldDescriptor::LABEL_REPEATED;

// Numbers, labels and types decide the bytes on the wire, so a row may change only together with
// the peers. A new field in the schema needs a row here, or the count at the end of the schema
// test fails.
const FieldRow kFields[] = {
    {"PlayerConfiguration", 1, kRequired, FieldDescriptor::TYPE_BOOL, "motion_output", ""},
    {"PlayerConfiguration", 2, kRequired, FieldDescriptor::TYPE_BOOL, "audio_output", ""},
    {"PlayerConfiguration", 3, kRequired, FieldDescriptor::TYPE_BOOL, "analytics_output", ""},
    {"PlayerConfiguration", 4, kRequired, FieldDescriptor::TYPE_BOOL, "user_data_output", ""},
    {"PlayerConfiguration", 5, kRequired, FieldDescriptor::TYPE_MESSAGE, "motion_codec_descriptor",
     "Serializer.PlayerConfiguration.CodecInfo"},
    {"PlayerConfiguration", 6, kRequired, FieldDescriptor::TYPE_MESSAGE, "audio_codec_descriptor",
     "Serializer.PlayerConfiguration.CodecInfo"},
    {"PlayerConfiguration", 7, kRequired, FieldDescriptor::TYPE_MESSAGE,
     "analytics_codec_descriptor", "Serializer.PlayerConfiguration.CodecInfo"},
    {"PlayerConfiguration", 8, kRepeated, FieldDescriptor::TYPE_STRING, "motion_channels", ""},
    {"PlayerConfiguration", 9, kRepeated, FieldDescriptor::TYPE_STRING, "analytics_channels", ""},
    {"PlayerConfiguration", 10, kRequired, FieldDescriptor::TYPE_UINT32, "audio_sample_rate", ""},
    {"PlayerConfiguration", 11, kRequired, FieldDescriptor::TYPE_UINT32, "audio_sample_type", ""},
    {"PlayerConfiguration", 12, kRequired, FieldDescriptor::TYPE_UINT32, "user_data_length", ""},
    {"PlayerConfiguration.CodecInfo", 1, kRequired, FieldDescriptor::TYPE_STRING, "type", ""},
    {"PlayerConfiguration.CodecInfo", 2, kRequired, FieldDescriptor::TYPE_STRING, "version", ""},
    {"PlayerConfiguration.CodecInfo", 3, kRepeated, FieldDescriptor::TYPE_MESSAGE, "properties",
     "Serializer.PlayerConfiguration.CodecProperties"},
    {"PlayerConfiguration.CodecProperties", 1, kRequired, FieldDescriptor::TYPE_STRING, "key", ""},
    {"PlayerConfiguration.CodecProperties", 2, kRequired, FieldDescriptor::TYPE_STRING, "value",
     ""},
    {"Packet", 1, kRepeated, FieldDescriptor::TYPE_BYTES, "audio_data", ""},
    {"Packet", 2, kRepeated, FieldDescriptor::TYPE_BYTES, "motion_data", ""},
    {"Packet", 3, kRepeated, FieldDescriptor::TYPE_BYTES, "analytics_data", ""},
    {"Packet", 4, kRepeated, FieldDescriptor::TYPE_BYTES, "user_data_data", ""},
    {"Packet", 5, kRequired, FieldDescriptor::TYPE_UINT32, "frame_index", ""},
    {"ControlRig", 1, kRepeated, FieldDescriptor::TYPE_BYTES, "data", ""},
    {"Routing", 1, kOptional, FieldDescriptor::TYPE_UINT32, "user_id", ""},
    {"Routing", 2, kOptional, FieldDescriptor::TYPE_UINT32, "character_id", ""},
    {"Routing", 3, kOptional, FieldDescriptor::TYPE_UINT32, "conversation_id", ""},
    {"Routing", 4, kOptional, FieldDescriptor::TYPE_ENUM, "request", "Serializer.Routing.Request"},
};

const Descriptor* messageType(const std::string& name) {
  // The generated pool knows the messages compiled into the program. Nested ones are found by
  // their dotted path, so "PlayerConfiguration.CodecInfo" becomes
  // "Serializer.PlayerConfiguration.CodecInfo". An unknown name gives a null pointer.
  return DescriptorPool::generated_pool()->FindMessageTypeByName("Serializer." + name);
}

TEST(SerializerSchema, FieldsAreExactlyAsPeersExpect) {
  std::map<std::string, int> fieldsPerMessage;
  for (const FieldRow& row : kFields) {
    SCOPED_TRACE(std::string(row.message) + " field " + std::to_string(row.number));
    const Descriptor* message = messageType(row.message);
    // ASSERT ends the test here, since the lines below would follow a null pointer.
    ASSERT_NE(message, nullptr);
    const FieldDescriptor* field = message->FindFieldByNumber(row.number);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->name(), row.name);
    EXPECT_EQ(field->label(), row.label);
    EXPECT_EQ(field->type(), row.type);
    // message_type() is null unless the field holds a message, and enum_type() is null unless it
    // holds an enum. A scalar field passes both tests and gives the empty text that its row has.
    const std::string typeName = field->message_type() != nullptr ? field->message_type()->full_name()
                                 : field->enum_type() != nullptr  ? field->enum_type()->full_name()
                                                                  : "";
    EXPECT_EQ(typeName, row.typeName);
    ++fieldsPerMessage[row.message];
  }
  for (const auto& [name, count] : fieldsPerMessage) {
    // The rows above prove that each expected field exists, and equal counts prove that there is
    // no other. PlayerConfiguration, for example, has 12 rows and must have exactly 12 fields.
    EXPECT_EQ(messageType(name)->field_count(), count) << name << " has fields nobody expects";
  }
}

TEST(SerializerSchema, FileIsPlainProto2) {
  const auto* file = Serializer::Packet::descriptor()->file();
  EXPECT_EQ(file->name(), "Serializer.proto");
  EXPECT_EQ(file->package(), "Serializer");
  EXPECT_EQ(file->syntax(), google::protobuf::FileDescriptor::SYNTAX_PROTO2);
  EXPECT_EQ(file->dependency_count(), 0);
  // Only top-level messages count: PlayerConfiguration, Packet, ControlRig and Routing. CodecInfo
  // and CodecProperties are nested and are not included.
  EXPECT_EQ(file->message_type_count(), 4);

  const auto* request = Serializer::Routing_Request_descriptor();
  ASSERT_EQ(request->value_count(), 2);
  // The numbers matter more than the names, because an enum value travels as its number.
  EXPECT_EQ(request->FindValueByName("JOIN_CONV")->number(), 0);
  EXPECT_EQ(request->FindValueByName("LEAVE_CONV")->number(), 1);
}

TEST(SerializerPacket, WireBytesAreStandardProtobuf) {
  Serializer::Packet packet;
  packet.add_audio_data("ab");
  packet.set_frame_index(300);
  // Field 1, length-delimited "ab"; field 5, varint 300.
  EXPECT_EQ(packet.SerializeAsString(), std::string("\x0a\x02" "ab" "\x28\xac\x02", 7));

  Serializer::Packet parsed;
  // Field 5 comes before field 2 here, since a parser must take fields in any order.
  ASSERT_TRUE(parsed.ParseFromString(std::string("\x28\x07\x12\x01x", 5)));
  EXPECT_EQ(parsed.frame_index(), 7u);
  ASSERT_EQ(parsed.motion_data_size(), 1);
  EXPECT_EQ(parsed.motion_data(0), "x");
  EXPECT_EQ(parsed.audio_data_size(), 0);  // read by the receiver as an empty payload
}

TEST(SerializerPacket, WithoutFrameIndexDoesNotParse) {
  Serializer::Packet packet;
  packet.add_audio_data("abc");
  EXPECT_FALSE(packet.IsInitialized());
  Serializer::Packet parsed;
  // The bytes are well formed, and the parse fails only because the required field is absent.
  EXPECT_FALSE(parsed.ParseFromString(packet.SerializePartialAsString()));
}

TEST(SerializerPacket, TruncatedOrGarbageBytesDoNotParse) {
  Serializer::Packet packet;
  packet.add_audio_data(std::string(100, 'a'));
  packet.add_motion_data(std::string(60, 'm'));
  packet.set_frame_index(123456);
  // The audio field takes 102 bytes, the motion field 62 and the frame index 4, so there are 168
  // in all. Cuts at 102 and 164 fall cleanly between fields and are refused only for the missing
  // frame index.
  const std::string bytes = packet.SerializeAsString();

  // One object can serve every attempt because ParseFromString clears it first, so no frame index
  // is carried over from an earlier parse.
  Serializer::Packet parsed;
  // Every cut that ends inside a field leaves a length or varint unfinished
  // or loses the required frame index.
  for (std::size_t size = 1; size < bytes.size(); ++size) {
    EXPECT_FALSE(parsed.ParseFromString(bytes.substr(0, size))) << "cut at " << size;
  }
  // In the second entry the length bytes ff ff ff ff 07 state 2147483647 bytes, and none follow.
  // In the third, 0x0f is 1*8+7, and protobuf has no wire type 7.
  const std::string garbage[] = {
      std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 11),  // endless varint
      std::string("\x0a\xff\xff\xff\xff\x07", 6),                        // length beyond the end
      std::string("\x0f", 1),                                            // wire type 7
      std::string("\x28", 1),                                            // tag without value
      std::string("\x00\x00", 2),                                        // field number 0
  };
  for (const std::string& bytes : garbage) {
    EXPECT_FALSE(parsed.ParseFromString(bytes));
  }
}

// Sets every required field, so that a test can remove one and know that nothing else is missing.
// The one property on the audio descriptor is there for the case that clears a property's value.
Serializer::PlayerConfiguration completeConfiguration() {
  Serializer::PlayerConfiguration configuration;
  configuration.set_motion_output(true);
  configuration.set_audio_output(true);
  // In proto2 a field set to false still counts as present, so these calls are needed even though
  // false is the default.
  configuration.set_analytics_output(false);
  configuration.set_user_data_output(false);
  // The analytics descriptor is required even though analytics output is off, because required
  // fields do not depend on each other. Calling a mutable accessor creates the nested message,
  // which the configuration owns.
  for (auto* info : {configuration.mutable_motion_codec_descriptor(),
                     configuration.mutable_audio_codec_descriptor(),
                     configuration.mutable_analytics_codec_descriptor()}) {
    info->set_type("no_compression");
    info->set_version("1");
  }
  auto* property = configuration.mutable_audio_codec_descriptor()->add_properties();
  property->set_key("sample_rate");
  property->set_value("16000");
  configuration.add_motion_channels("jaw");
  configuration.set_audio_sample_rate(16000);
  configuration.set_audio_sample_type(1);
  configuration.set_user_data_length(0);
  return configuration;
}

TEST(SerializerPlayerConfiguration, CompleteConfigurationRoundTrips) {
  const std::string bytes = completeConfiguration().SerializeAsString();
  Serializer::PlayerConfiguration parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  EXPECT_EQ(parsed.motion_channels(0), "jaw");
  EXPECT_EQ(parsed.audio_codec_descriptor().properties(0).value(), "16000");
  // Writing the parsed message again must give the same bytes, which also covers the fields not
  // compared one by one.
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
}

TEST(SerializerPlayerConfiguration, EachMissingRequiredFieldFailsTheParse) {
  using Clear = void (*)(Serializer::PlayerConfiguration&);
  // The lambdas capture nothing, so they convert to plain function pointers. The last two cases
  // clear a field one and two levels down, because a message is complete only if its nested
  // messages are.
  const std::pair<const char*, Clear> cases[] = {
      {"user_data_length", [](auto& c) { c.clear_user_data_length(); }},
      {"audio_sample_rate", [](auto& c) { c.clear_audio_sample_rate(); }},
      {"motion_output", [](auto& c) { c.clear_motion_output(); }},
      {"analytics_codec_descriptor", [](auto& c) { c.clear_analytics_codec_descriptor(); }},
      {"codec version", [](auto& c) { c.mutable_audio_codec_descriptor()->clear_version(); }},
      {"property value",
       [](auto& c) { c.mutable_audio_codec_descriptor()->mutable_properties(0)->clear_value(); }},
  };
  for (const auto& [name, clear] : cases) {
    // Each case starts from a fresh complete configuration, so exactly one field is missing at a
    // time.
    auto configuration = completeConfiguration();
    clear(configuration);
    Serializer::PlayerConfiguration parsed;
    EXPECT_FALSE(parsed.ParseFromString(configuration.SerializePartialAsString())) << name;
  }
}

TEST(SerializerControlRig, CarriesArbitraryBytes) {
  Serializer::ControlRig rig;
  // The zero byte and 0xff would be trouble for text, but the field has type bytes, which need not
  // be UTF-8. The explicit length 6 keeps the zero byte from ending the string.
  const std::string archive("PK\x03\x04\x00\xff", 6);
  rig.add_data(archive);
  Serializer::ControlRig parsed;
  ASSERT_TRUE(parsed.ParseFromString(rig.SerializeAsString()));
  ASSERT_EQ(parsed.data_size(), 1);
  EXPECT_EQ(parsed.data(0), archive);
}

}  // namespace
}  // namespace pavilion::codecs
