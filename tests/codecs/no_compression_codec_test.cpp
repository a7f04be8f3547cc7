// Raw floats: little-endian IEEE bytes, nothing else.
#include "codecs/no_compression_codec.h"

#include <gtest/gtest.h>

namespace pavilion::codecs {
namespace {

// Frames of floats are encoded and compared with literal bytes, and payloads are decoded back,
// including empty ones and ones that end inside a float. Encoding replaces the contents of the
// output string, while decoding appends to the vector it is given.
TEST(NoCompressionCodec, WritesLittleEndianFloats) {
  NoCompressionCodec codec;
  const float values[] = {1.0f, -2.5f, 0.0f};
  std::string bytes;
  ASSERT_TRUE(codec.encode(values, bytes));
  // 1.0f has the bits 0x3F800000 and so is written as 00 00 80 3f. The explicit length 12 is
  // needed because the literal starts with a zero byte, at which a plain C string would end.
  EXPECT_EQ(bytes, std::string("\x00\x00\x80\x3f" "\x00\x00\x20\xc0" "\x00\x00\x00\x00", 12));

  // The 9.0f already in the vector must still be in front after decoding.
  std::vector<float> decoded{9.0f};
  ASSERT_TRUE(codec.decode(bytes, decoded));
  EXPECT_EQ(decoded, (std::vector<float>{9.0f, 1.0f, -2.5f, 0.0f}));
}

TEST(NoCompressionCodec, EmptyFramesAndPayloads) {
  NoCompressionCodec codec;
  std::string bytes = "old";
  ASSERT_TRUE(codec.encode({}, bytes));
  EXPECT_EQ(bytes, "");
  std::vector<float> decoded;
  ASSERT_TRUE(codec.decode("", decoded));
  EXPECT_TRUE(decoded.empty());
}

TEST(NoCompressionCodec, RefusesPartialFloats) {
  NoCompressionCodec codec;
  // 13 bytes hold three whole floats and one byte more. The payload is refused as a whole, so not
  // even the three whole floats may reach the output.
  for (const std::size_t size : {1u, 3u, 5u, 13u}) {
    std::vector<float> decoded;
    EXPECT_FALSE(codec.decode(std::string(size, '\x01'), decoded)) << size;
    EXPECT_TRUE(decoded.empty());
  }
}

TEST(NoCompressionCodec, HasNoProperties) {
  NoCompressionCodec codec;
  std::string value;
  EXPECT_FALSE(codec.setProperty("bitrate", "1"));
  EXPECT_FALSE(codec.getProperty("bitrate", value));
}

}  // namespace
}  // namespace pavilion::codecs
