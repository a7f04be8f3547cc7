/*
 * Feeds hand-built byte sequences to the binary readers and checks the values, the stream position
 * and the exact error texts. A small builder puts together tags, width-prefixed integers and raw
 * numbers, then hands them over as an input stream. Valid input covers keys, tokens, integers,
 * matrices and vectors. The closing table runs malformed input through a helper that turns the
 * thrown format error into a string, so that each failure can be compared by its message.
 */
#include "resources/binary_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace pavilion {
namespace {

// Little-endian building blocks of the encoding.
class Bytes {
 public:
  // Adds no terminator, so keys need an explicit byte(0) after their text.
  Bytes& text(const std::string& t) {
    data_ += t;
    return *this;
  }
  Bytes& byte(int b) {
    data_ += static_cast<char>(b);
    return *this;
  }
  // Writes the width first and then the value, so integer(-5, 1) gives the bytes 01 FB.
  Bytes& integer(std::int64_t value, int width) {
    byte(width);
    return raw(value, width);
  }
  // Low byte first. The cast to unsigned makes the shift well defined for negative values: -2 at
  // width 2 gives FE FF.
  Bytes& raw(std::int64_t value, int width) {
    for (int i = 0; i < width; ++i)
      byte(static_cast<int>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff));
    return *this;
  }
  template <class T>
  Bytes& reals(std::initializer_list<T> values) {
    for (T v : values) {
      char b[sizeof(T)];
      // Copies the number in the machine's own byte order, which agrees with the little-endian
      // integers above on a little-endian machine.
      std::memcpy(b, &v, sizeof(T));
      data_.append(b, sizeof(T));
    }
    return *this;
  }
  // The stream gets its own copy of the data, so it may outlive a temporary builder.
  std::istringstream stream() const { return std::istringstream(data_); }

 private:
  std::string data_;
};

// Only BinaryFormatError is turned into text; other exceptions reach the test framework. "no
// error" differs from every expected message, so a read that wrongly succeeds fails the
// comparison.
std::string errorOf(void (*read)(std::istream&), const Bytes& bytes) {
  auto in = bytes.stream();
  try {
    read(in);
  } catch (const resources::BinaryFormatError& e) {
    return e.what();
  }
  return "no error";
}

TEST(BinaryReader, KeysAndMarker) {
  auto empty = Bytes().byte(0).text("B").stream();
  EXPECT_EQ(resources::readKey(empty), "");
  // The zero that ends the key is consumed and the byte after it is not, so the next reader starts
  // at the right place.
  EXPECT_EQ(empty.get(), 'B');
  auto named = Bytes().text("stats ").byte(0).text("B").stream();
  EXPECT_EQ(resources::readKey(named), "stats ");
  EXPECT_EQ(named.get(), 'B');
  // 99 characters are the most a key may have; 100 are refused even though the terminator follows.
  auto longest = Bytes().text(std::string(99, 'k')).byte(0).stream();
  EXPECT_EQ(resources::readKey(longest).size(), 99u);
  EXPECT_EQ(
      errorOf([](std::istream& in) { resources::readKey(in); }, Bytes().text(std::string(100, 'k')).byte(0)),
      "File does not contain binary data.\n");
  EXPECT_EQ(errorOf([](std::istream& in) { resources::readKey(in); }, Bytes().text("abc")),
            "File does not contain binary data.\n");
}

TEST(BinaryReader, TokensEndAfterTheirSpace) {
  auto in = Bytes().text("<Nnet> <Splice> ").text(std::string(120, 'x')).stream();
  EXPECT_EQ(resources::readToken(in), "<Nnet> ");
  EXPECT_EQ(resources::readToken(in), "<Splice> ");
  // With no space in sight a token is cut at 100 characters, so 120 come back as 100 and then 20.
  // The end of the data gives an empty token, not an error.
  EXPECT_EQ(resources::readToken(in), std::string(100, 'x'));
  EXPECT_EQ(resources::readToken(in), std::string(20, 'x'));
  EXPECT_EQ(resources::readToken(in), "");
}

TEST(BinaryReader, IntegersOfEveryWidth) {
  const std::pair<std::int64_t, int> cases[] = {
      {-5, 1},     {127, 1},        {-300, 2}, {32767, 2},
      {-70000, 4}, {2147483647, 4}, {-1, 8},   {(std::int64_t{7} << 32) | 9, 8},
  };
  for (auto [value, width] : cases) {
    auto in = Bytes().integer(value, width).stream();
    // Values wider than 32 bits keep their low half: (7 << 32) | 9 is read as 9. Narrower ones are
    // sign-extended, so D4 FE at width 2 is -300.
    EXPECT_EQ(resources::readInt(in), static_cast<std::int32_t>(static_cast<std::uint32_t>(value))) << value;
  }
  auto bad = Bytes().byte(3).byte('x').stream();
  EXPECT_THROW(
      {
        try {
          resources::readInt(bad);
        } catch (const resources::BinaryFormatError& e) {
          EXPECT_STREQ(e.what(), "Unknown data type.\n");
          // Thrown again so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      resources::BinaryFormatError);
  EXPECT_EQ(bad.get(), 'x');  // nothing consumed after the width
}

TEST(BinaryReader, MatricesConvertBetweenStoredAndRequestedTypes) {
  // Rows and columns each carry their own width, here 1 and 8 bytes. The values are exact in both
  // types, so they can be compared with equality.
  auto doubles =
      Bytes().text("DM ").integer(2, 1).integer(3, 8).reals<double>({1, 2, 3, 4, 5, 6.5}).stream();
  resources::BinaryMatrix<float> f = resources::readFloatMatrix(doubles);
  EXPECT_EQ(f.rows, 2);
  EXPECT_EQ(f.columns, 3);
  EXPECT_EQ(f.values, (std::vector<float>{1, 2, 3, 4, 5, 6.5f}));

  auto floats = Bytes().text("FM ").integer(1, 2).integer(2, 4).reals<float>({0.25f, -8}).stream();
  resources::BinaryMatrix<double> d = resources::readDoubleMatrix(floats);
  EXPECT_EQ(d.values, (std::vector<double>{0.25, -8}));

  // Zero rows are valid whatever the column count, and no values follow.
  auto empty = Bytes().text("FM ").integer(0, 4).integer(5, 4).stream();
  EXPECT_TRUE(resources::readFloatMatrix(empty).values.empty());

  auto vector = Bytes().text("DV ").integer(2, 4).reals<double>({1.5, 2.5}).stream();
  EXPECT_EQ(resources::readFloatVector(vector), (std::vector<float>{1.5f, 2.5f}));
}

TEST(BinaryReader, IntegerVectorsSignExtendEachWidth) {
  // One width byte serves the count and all elements: width 2, count 3, then -2, 7 and 32767. The
  // flag tells whether the "IV " tag comes first.
  auto two = Bytes().text("IV ").byte(2).raw(3, 2).raw(-2, 2).raw(7, 2).raw(32767, 2).stream();
  EXPECT_EQ(resources::readIntVector(two, true), (std::vector<std::int32_t>{-2, 7, 32767}));
  auto bare = Bytes().byte(8).raw(2, 8).raw(-1, 8).raw((std::int64_t{1} << 32) | 5, 8).stream();
  EXPECT_EQ(resources::readIntVector(bare, false), (std::vector<std::int32_t>{-1, 5}));
  // A negative count in the untagged form gives an empty vector instead of an error.
  auto negative = Bytes().byte(4).raw(-3, 4).stream();
  EXPECT_TRUE(resources::readIntVector(negative, false).empty());
}

TEST(BinaryReader, ErrorTexts) {
  using Reader = void (*)(std::istream&);
  // Lambdas without captures convert to plain function pointers, which is what errorOf takes.
  Reader matrix = [](std::istream& in) { resources::readFloatMatrix(in); };
  Reader vector = [](std::istream& in) { resources::readFloatVector(in); };
  Reader ints = [](std::istream& in) { resources::readIntVector(in, true); };
  // Several sizes would pass a careless check. -2 times -3 is a positive 6, 2^30 times 2^30
  // becomes 0 in 32 bits, and so does a count of 2^40. The 1000 by 1000 matrix has acceptable
  // dimensions but only one of its million values present, so the size is also held against the
  // data that remains.
  const std::tuple<Reader, Bytes, std::string> cases[] = {
      {matrix, Bytes().text("XM "), "Unknown datatype!\n"},
      {matrix, Bytes().text("FV "), "File doesn't seem to contain a matrix.\n"},
      {matrix, Bytes().text("FMx"), "Encountered unexpected data.\n"},
      {matrix, Bytes().text("FM ").byte(5), "Unknown data type.\n"},
      {vector, Bytes().text("FM "), "File doesn't seem to contain a vector.\n"},
      {ints, Bytes().text("FV "), "Unknown datatype!\n"},
      {ints, Bytes().text("IM "), "File doesn't seem to contain a vector.\n"},
      {ints, Bytes().text("IV-"), "Encountered unexpected data.\n"},
      // Shapes that cannot be right are refused before allocating.
      {matrix, Bytes().text("FM ").integer(-1, 4).integer(4, 4), "Matrix size out of range.\n"},
      {matrix, Bytes().text("DM ").integer(-2, 4).integer(-3, 4), "Matrix size out of range.\n"},
      {matrix, Bytes().text("FM ").integer(1 << 30, 4).integer(1 << 30, 4),
       "Matrix size out of range.\n"},
      {matrix, Bytes().text("FM ").integer(1000, 4).integer(1000, 4).reals<float>({1}),
       "Matrix size out of range.\n"},
      {vector, Bytes().text("FV ").integer(-7, 4), "Vector size out of range.\n"},
      {ints, Bytes().text("IV ").byte(8).raw(std::int64_t{1} << 40, 8),
       "Vector size out of range.\n"},
      {ints, Bytes().text("IV ").byte(4).raw(1000000, 4).raw(1, 4), "Vector size out of range.\n"},
      // Data that ends early.
      {matrix, Bytes().text("FM ").integer(1, 4), "Unexpected end of data.\n"},
      {matrix, Bytes().text("F"), "Unexpected end of data.\n"},
  };
  for (const auto& [read, bytes, text] : cases) EXPECT_EQ(errorOf(read, bytes), text) << text;
}

}  // namespace
}  // namespace pavilion
