/*
 * Decodes the primitives of a binary network file from a stream, each call leaving the stream just
 * after what it consumed. The public readers are built from readBytes, which throws when the
 * stream runs short; readToken alone reads the stream directly and returns what it got. Integers
 * carry a leading byte giving their width, and real matrices and vectors start with a type letter,
 * a shape letter and a space. After a throw the stream stays where reading stopped, so a caller
 * can't simply retry.
 */
#include "nnet/binary_input.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace pavilion::nnet_io {
namespace {

// Values are copied from the stream byte for byte into native variables, with no swapping, so a
// big-endian build would read wrong numbers.
static_assert(std::endian::native == std::endian::little, "the binary format is little-endian");

constexpr std::size_t kMaxKeyBytes = 100;
constexpr std::size_t kMaxTokenBytes = 100;
// Elements are read in pieces of this many, so that a huge count in a short
// stream fails at its end instead of reserving memory for data that is not
// there.
constexpr std::int64_t kChunkElements = 1 << 16;

// Being noreturn lets readSigned end its default case without a return value.
[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

template <typename T>
T readValue(std::istream& in) {
  T value;
  readBytes(in, reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

// A signed value of `width` bytes, sign-extended to 64 bits.
std::int64_t readSigned(std::istream& in, int width) {
  switch (width) {
    case 1: return readValue<std::int8_t>(in);
    case 2: return readValue<std::int16_t>(in);
    case 4: return readValue<std::int32_t>(in);
    case 8: return readValue<std::int64_t>(in);
    default: fail("Unknown data type.\n");
  }
}

int readWidth(std::istream& in) {
  const int width = static_cast<unsigned char>(readByte(in));
  if (width != 1 && width != 2 && width != 4 && width != 8) fail("Unknown data type.\n");
  return width;
}

// Element type and shape marker of a real matrix or vector; true for doubles.
bool readRealHeader(std::istream& in, char shape, const char* shape_message) {
  // A float matrix starts with "FM " and a vector of doubles with "DV "; the shape letter is what
  // tells a matrix from a vector.
  const char type = readByte(in);
  if (type != 'F' && type != 'D') fail("Unknown datatype!\n");
  if (readByte(in) != shape) fail(shape_message);
  if (readByte(in) != ' ') fail("Encountered unexpected data.\n");
  return type == 'D';
}

std::int64_t checkedCount(std::int64_t count) {
  if (count < 0) fail("Negative element count.\n");
  return count;
}

template <typename Element, typename Read>
void readElements(std::int64_t count, std::vector<Element>& into, Read read) {
  into.clear();
  for (std::int64_t done = 0; done < count;) {
    // The last piece is the remainder: a count of 100000 is read as 65536 and then 34464 elements.
    // A count of zero skips the loop and leaves the vector empty.
    const std::int64_t piece = std::min(kChunkElements, count - done);
    into.reserve(static_cast<std::size_t>(done + piece));
    for (std::int64_t k = 0; k < piece; ++k) into.push_back(read());
    done += piece;
  }
}

std::vector<float> readReals(std::istream& in, bool doubles, std::int64_t count) {
  std::vector<float> values;
  if (doubles) {
    // Doubles take eight bytes each in the stream and are narrowed to float as they are read.
    readElements(count, values, [&] { return static_cast<float>(readValue<double>(in)); });
  } else {
    readElements(count, values, [&] { return readValue<float>(in); });
  }
  return values;
}

}  // namespace

char readByte(std::istream& in) {
  char byte;
  readBytes(in, &byte, 1);
  return byte;
}

void readBytes(std::istream& in, char* into, std::size_t count) {
  // A read that gets fewer than count bytes sets the stream's fail state, which is what this
  // tests.
  if (!in.read(into, static_cast<std::streamsize>(count))) fail("Unexpected end of data.\n");
}

std::string readKey(std::istream& in) {
  std::string key;
  for (char byte = readByte(in); byte != '\0'; byte = readByte(in)) {
    key.push_back(byte);
    // Checked after the append, so 99 bytes followed by NUL pass and a hundredth byte other than
    // NUL fails. This stops a long scan through data that has no NUL.
    if (key.size() >= kMaxKeyBytes) fail("File does not contain binary data.\n");
  }
  return key;
}

std::string readToken(std::istream& in) {
  std::string token;
  char byte;
  // The size is tested before the read, so after 100 bytes without a space the next byte stays in
  // the stream.
  while (token.size() < kMaxTokenBytes && in.get(byte)) {
    token.push_back(byte);
    if (byte == ' ') break;
  }
  return token;
}

std::int32_t readInt(std::istream& in) {
  return static_cast<std::int32_t>(readSigned(in, readWidth(in)));
}

FloatMatrixData readFloatMatrix(std::istream& in) {
  const bool doubles = readRealHeader(in, 'M', "File doesn't seem to contain a matrix.\n");
  FloatMatrixData matrix;
  matrix.rows = readInt(in);
  matrix.columns = readInt(in);
  if (matrix.rows < 0 || matrix.columns < 0) fail("Negative matrix dimension.\n");
  // The product is taken in 64 bits because two valid dimensions can exceed 32 bits: 70000 by
  // 70000 is 4900000000 elements.
  matrix.values = readReals(in, doubles, std::int64_t{matrix.rows} * matrix.columns);
  return matrix;
}

std::vector<float> readFloatVector(std::istream& in) {
  const bool doubles = readRealHeader(in, 'V', "File doesn't seem to contain a vector.\n");
  return readReals(in, doubles, checkedCount(readInt(in)));
}

std::vector<std::int32_t> readIntVector(std::istream& in, bool expect_marker) {
  if (expect_marker) {
    if (readByte(in) != 'I') fail("Unknown datatype!\n");
    if (readByte(in) != 'V') fail("File doesn't seem to contain a vector.\n");
    if (readByte(in) != ' ') fail("Encountered unexpected data.\n");
  }
  // One width byte serves the count and all the elements. At width 2, a vector of 7 and 9 is the
  // width byte, then 2, 7 and 9 in two bytes each.
  const int width = readWidth(in);
  const std::int64_t count = checkedCount(readSigned(in, width));
  std::vector<std::int32_t> values;
  readElements(count, values, [&] { return static_cast<std::int32_t>(readSigned(in, width)); });
  return values;
}

}  // namespace pavilion::nnet_io
