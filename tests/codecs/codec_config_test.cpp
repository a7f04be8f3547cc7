// Codec configurations from the emitter file, their defaults, and their form
// in the player configuration.
#include "codecs/codec_config.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "codecs/codec_info.h"

namespace pavilion::codecs {
namespace {

using Properties = std::map<std::string, std::string>;

// Bad XML is reported without stopping, because gtest's fatal checks cannot be used in a function
// that returns a value. The root element is then dereferenced, so the text passed in must have
// one.
CodecConfig fromXml(const char* xml) {
  tinyxml2::XMLDocument document;
  EXPECT_EQ(document.Parse(xml), tinyxml2::XML_SUCCESS) << xml;
  return codecConfigFromElement(*document.RootElement());
}

TEST(CodecConfigFromElement, ReadsTheAttributesOfEachType) {
  struct Case {
    const char* xml;
    CodecConfig expected;
  };
  // Expected values are given as properties, type and version. A bitrate or complexity of 0 counts
  // as not set and is left out, and a missing version reads as "1". Quantization keeps vmin="-3"
  // only in version 1; versions 2 and 1.1 get "0" instead. Attributes that do not belong to the
  // type are ignored, as no_compression shows.
  const Case cases[] = {
      {R"(<audio_codec type="opus"/>)", {{}, "opus", "1"}},
      {R"(<audio_codec type="opus" version="3" bitrate="24000" complexity="0"/>)",
       {{{"bitrate", "24000"}}, "opus", "3"}},
      {R"(<audio_codec type="opus" bitrate="0" complexity="5"/>)",
       {{{"complexity", "5"}}, "opus", "1"}},
      {R"(<motion_codec type="quantization"/>)",
       {{{"nbit", "8"}, {"vmax", "1"}, {"vmin", "-1"}}, "quantization", "1"}},
      {R"(<motion_codec type="quantization" nbit="6" vmax="2" vmin="-3"/>)",
       {{{"nbit", "6"}, {"vmax", "2"}, {"vmin", "-3"}}, "quantization", "1"}},
      {R"(<motion_codec type="quantization" version="2" vmin="-3"/>)",
       {{{"nbit", "8"}, {"vmax", "1"}, {"vmin", "0"}}, "quantization", "2"}},
      {R"(<motion_codec type="quantization" version="1.1" vmin="-3"/>)",
       {{{"nbit", "8"}, {"vmax", "1"}, {"vmin", "0"}}, "quantization", "1.1"}},
      {R"(<motion_codec type="no_compression" nbit="6" bitrate="1"/>)", {{}, "no_compression", "1"}},
      {R"(<motion_codec/>)", {{}, "", "1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fromXml(c.xml), c.expected) << c.xml;
  }
}

TEST(DefaultCodecConfig, QuantizationGetsEightBitsOverPlusMinusOne) {
  // The same result as an element that names only its type, so both ways to the defaults have to
  // stay in step.
  EXPECT_EQ(defaultCodecConfig("quantization"),
            (CodecConfig{{{"nbit", "8"}, {"vmax", "1"}, {"vmin", "-1"}}, "quantization", "1"}));
  EXPECT_EQ(defaultCodecConfig("opus"), (CodecConfig{{}, "opus", "1"}));
  EXPECT_EQ(defaultCodecConfig("no_compression"), (CodecConfig{{}, "no_compression", "1"}));
}

TEST(CodecInfo, CarriesTheConfigurationInKeyOrder) {
  // Written out of key order, so that the sorted order below comes from the map and not from this
  // list.
  const CodecConfig config{{{"vmin", "-1"}, {"length", "60"}, {"nbit", "8"}}, "quantization", "2"};
  Serializer::PlayerConfiguration::CodecInfo info;
  // An entry left from earlier use. Filling has to clear the list first, or the count below would
  // be 4.
  info.add_properties()->set_key("stale");
  fillCodecInfo(config, info);

  EXPECT_EQ(info.type(), "quantization");
  EXPECT_EQ(info.version(), "2");
  ASSERT_EQ(info.properties_size(), 3);
  EXPECT_EQ(info.properties(0).key(), "length");
  EXPECT_EQ(info.properties(1).key(), "nbit");
  EXPECT_EQ(info.properties(2).key(), "vmin");
  EXPECT_EQ(info.properties(2).value(), "-1");

  Serializer::PlayerConfiguration::CodecInfo parsed;
  // Goes through the serialized bytes, so the final comparison covers the whole way to a player
  // and back.
  ASSERT_TRUE(parsed.ParseFromString(info.SerializeAsString()));
  EXPECT_EQ(codecConfigFromInfo(parsed), config);
}

}  // namespace
}  // namespace pavilion::codecs
