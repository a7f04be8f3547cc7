// Building codecs from configurations, and every refusal with its record.
#include "codecs/create_codec.h"

#include <gtest/gtest.h>

#include "codecs/no_compression_codec.h"
#include "codecs/opus_codec.h"
#include "codecs/property_value.h"
#include "codecs/quantization_codec.h"
#include "support/log_capture.h"

namespace pavilion::codecs {
namespace {

using test::CapturedLog;

// Adds no defaults, so a row can leave out sample_rate and meet the refusal for a missing
// property.
CodecConfig opus(std::map<std::string, std::string> properties) {
  return {std::move(properties), "opus", "1"};
}

CodecConfig quantization(std::map<std::string, std::string> properties,
                         std::string version = "1") {
  return {std::move(properties), "quantization", std::move(version)};
}

TEST(CreateCodec, BuildsEachType) {
  for (const int rate : {8000, 12000, 16000, 24000, 48000}) {
    auto codec = createCodec(opus({{"sample_rate", std::to_string(rate)}}));
    // Null both when the codec was refused and when another type was built, so one check covers
    // the two.
    auto* built = dynamic_cast<OpusCodec*>(codec.get());
    ASSERT_NE(built, nullptr) << rate;
    // A frame is a hundredth of a second, for example 160 samples at 16000 and 80 at 8000.
    EXPECT_EQ(built->frameSize(), rate / 100);
  }
  auto withProperties =
      createCodec(opus({{"sample_rate", "16000"}, {"bitrate", "20000"}, {"complexity", "3"}}));
  ASSERT_NE(withProperties, nullptr);
  std::string value;
  // Properties are read back as text, in the form in which they were given.
  ASSERT_TRUE(withProperties->getProperty("bitrate", value));
  EXPECT_EQ(value, "20000");
  ASSERT_TRUE(withProperties->getProperty("complexity", value));
  EXPECT_EQ(value, "3");

  auto quantizer = createCodec(quantization({{"length", "3"}, {"nbit", "8"}, {"vmax", "1"},
                                             {"vmin", "-1"}}));
  auto* builtQuantizer = dynamic_cast<QuantizationCodec*>(quantizer.get());
  ASSERT_NE(builtQuantizer, nullptr);
  // The range from vmin to vmax is divided into 2^nbit steps: (1 - (-1)) / 256 = 0.0078125.
  EXPECT_FLOAT_EQ(builtQuantizer->step(), 2.0f / 256.0f);

  EXPECT_NE(dynamic_cast<NoCompressionCodec*>(createCodec({{}, "no_compression", "1"}).get()),
            nullptr);
}

TEST(CreateCodec, RefusesWithARecord) {
  // A complete set of properties that the rows change in one place, so that the refusal comes from
  // that change alone. The lambdas below work on copies and leave this set as it is.
  const std::map<std::string, std::string> q{{"length", "4"}, {"nbit", "8"}, {"vmax", "1"},
                                             {"vmin", "-1"}};
  auto with = [&q](const std::string& key, const std::string& value) {
    auto properties = q;
    properties[key] = value;
    return properties;
  };
  auto without = [&q](const std::string& key) {
    auto properties = q;
    properties.erase(key);
    return properties;
  };
  struct Case {
    CodecConfig config;
    std::string record;
  };
  // Opus reports an unusable value with the same record as an unknown name. For length,
  // 99999999999 does not fit an int and is "not a number", while 70000 can be read and is out of
  // range. A vmin of 1 equals vmax, which is refused too, since the range would be empty.
  const Case cases[] = {
      {opus({{"sample_rate", "32000"}}), "Codec: sampling rate not supported by opus"},
      {opus({{"sample_rate", "16000"}, {"complexity", "11"}}),
       "Codec: property not recognized (complexity)"},
      {opus({{"sample_rate", "16000"}, {"complexity", "0"}}),
       "Codec: property not recognized (complexity)"},
      {opus({{"sample_rate", "16000"}, {"bitrate", "fast"}}),
       "Codec: property not recognized (bitrate)"},
      {opus({{"sample_rate", "16000"}, {"bitrate", "-5"}}),
       "Codec: property not recognized (bitrate)"},
      {opus({{"sample_rate", "16000"}, {"loudness", "3"}}),
       "Codec: property not recognized (loudness)"},
      {opus({}), "Codec: property missing (sample_rate)"},
      {opus({{"sample_rate", "sixteen"}}), "Codec: property value is not a number (sample_rate)"},
      {quantization(without("length")), "Codec: property missing (length)"},
      {quantization(without("nbit")), "Codec: property missing (nbit)"},
      {quantization(with("vmax", "top")), "Codec: property value is not a number (vmax)"},
      {quantization(with("vmin", "")), "Codec: property value is not a number (vmin)"},
      {quantization(with("length", "99999999999")),
       "Codec: property value is not a number (length)"},
      {quantization(with("length", "-1")), "length out of range (-1)"},
      {quantization(with("length", "70000")), "length out of range (70000)"},
      {quantization(with("nbit", "9")), "nbit must be between 0 and 8"},
      {quantization(with("vmin", "1")), "vmax must be above vmin"},
      {quantization(q, "3"), "version not supported (3)"},
      {{{}, "mp3", "1"}, "Codec: type not supported (mp3)"},
  };
  for (const Case& c : cases) {
    // A new capture for each row, so a record from an earlier row cannot satisfy this one.
    CapturedLog log;
    // A refusal is a null pointer together with a log record at error level, so callers have to
    // check the result.
    EXPECT_EQ(createCodec(c.config), nullptr) << c.record;
    EXPECT_NE(log.finish().find(c.record), std::string::npos) << log.finish();
    EXPECT_NE(log.finish().find("ERROR"), std::string::npos) << log.finish();
  }
}

// Uses vmin 0, the value that codecConfigFromElement gives these two versions.
TEST(CreateCodec, SignedQuantizationVersionsAreBuilt) {
  for (const char* version : {"2", "1.1"}) {
    auto codec = createCodec(
        quantization({{"length", "2"}, {"nbit", "8"}, {"vmax", "1"}, {"vmin", "0"}}, version));
    EXPECT_NE(codec, nullptr) << version;
  }
}

TEST(PropertyInteger, ReadsTheLeadingDecimalNumber) {
  // Leading space and one sign are accepted, and reading stops at the first character that is no
  // digit: "1.5" gives 1 and "12abc" gives 12. Text without a number at its start gives nothing,
  // as does 2147483648, which is one above the largest int and must not wrap.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"16000", 16000}, {" 8", 8},        {"+3", 3},           {"-1", -1},
      {"1.5", 1},       {"12abc", 12},    {"", std::nullopt},  {"abc", std::nullopt},
      {"-", std::nullopt}, {"+-2", std::nullopt}, {"2147483648", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parsePropertyInteger(text), expected) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace pavilion::codecs
