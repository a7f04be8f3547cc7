/*
 * Decodes numbers, tokens, vectors and matrices from a stream, each reader leaving it just after
 * the item it read. Fixed-size reads go through readExact, which turns a short read into an
 * exception, and element counts go through checkSize before memory is allocated. The readers must
 * be called in the order the items are stored, since they keep no state between calls.
 */
#include "resources/binary_reader.h"

#include <bit>

namespace pavilion::resources {
namespace {

// Elements are copied straight from the little-endian file layout.
static_assert(std::endian::native == std::endian::little);

[[noreturn]] void fail(const char* text) { throw BinaryFormatError(text); }

void readExact(std::istream& in, void* into, std::size_t count) {
  // An empty vector's data() may be null, so nothing is read for it.
  if (count == 0) return;
  in.read(static_cast<char*>(into), static_cast<std::streamsize>(count));
  if (static_cast<std::size_t>(in.gcount()) != count) fail("Unexpected end of data.\n");
}

char readByte(std::istream& in) {
  char c = 0;
  readExact(in, &c, 1);
  return c;
}

// A little-endian signed value of 1, 2, 4 or 8 bytes.
std::int64_t readSigned(std::istream& in, int width) {
  unsigned char bytes[8] = {};
  readExact(in, bytes, static_cast<std::size_t>(width));
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  // Fills the bits above the stored width with the sign: FE FF in width 2 is 0xFFFE and becomes
  // -2. Width 8 is left out because it has no higher bits and a shift by 64 is undefined.
  if (width < 8 && (bytes[width - 1] & 0x80) != 0) value |= ~std::uint64_t{0} << (8 * width);
  return static_cast<std::int64_t>(value);
}

int readWidth(std::istream& in) {
  int width = static_cast<unsigned char>(readByte(in));
  if (width != 1 && width != 2 && width != 4 && width != 8) fail("Unknown data type.\n");
  return width;
}

// Whether a seekable stream still holds this many bytes; streams that cannot
// tell pass (reading then fails at the end).
bool remainingAtLeast(std::istream& in, std::uint64_t bytes) {
  std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return true;
  in.seekg(0, std::ios::end);
  std::streampos end = in.tellg();
  // The position must be put back, as the elements are read from here next.
  in.seekg(here);
  if (end == std::streampos(-1)) return true;
  return static_cast<std::uint64_t>(end - here) >= bytes;
}

void checkSize(std::istream& in, std::int64_t elements, std::size_t elementSize, const char* what) {
  // The order matters: negative counts must be gone before the unsigned cast, and the cap of 2^26
  // elements keeps the product with an element size of 4 or 8 far from overflow.
  if (elements < 0 || elements > kMaxBinaryElements ||
      !remainingAtLeast(in, static_cast<std::uint64_t>(elements) * elementSize)) {
    throw BinaryFormatError(std::string(what) + " size out of range.\n");
  }
}

// Reads the element type byte and returns the stored element size.
std::size_t readRealType(std::istream& in) {
  char type = readByte(in);
  if (type == 'F') return sizeof(float);
  if (type == 'D') return sizeof(double);
  fail("Unknown datatype!\n");
}

template <class T>
std::vector<T> readReals(std::istream& in, std::int64_t count, std::size_t storedSize,
                         const char* what) {
  checkSize(in, count, storedSize, what);
  std::vector<T> values(static_cast<std::size_t>(count));
  // Equal sizes mean the same type, so the bytes go straight into the result. Otherwise the stored
  // values are read whole and converted one by one, with double to float losing precision.
  if (storedSize == sizeof(T)) {
    readExact(in, values.data(), values.size() * sizeof(T));
  } else if (storedSize == sizeof(float)) {
    std::vector<float> stored(values.size());
    readExact(in, stored.data(), stored.size() * sizeof(float));
    for (std::size_t i = 0; i < stored.size(); ++i) values[i] = static_cast<T>(stored[i]);
  } else {
    std::vector<double> stored(values.size());
    readExact(in, stored.data(), stored.size() * sizeof(double));
    for (std::size_t i = 0; i < stored.size(); ++i) values[i] = static_cast<T>(stored[i]);
  }
  return values;
}

void readShape(std::istream& in, char shape, const char* wrongShape) {
  if (readByte(in) != shape) fail(wrongShape);
  if (readByte(in) != ' ') fail("Encountered unexpected data.\n");
}

constexpr const char* kNotMatrix = "File doesn't seem to contain a matrix.\n";
constexpr const char* kNotVector = "File doesn't seem to contain a vector.\n";

template <class T>
BinaryMatrix<T> readMatrix(std::istream& in) {
  std::size_t storedSize = readRealType(in);
  readShape(in, 'M', kNotMatrix);
  BinaryMatrix<T> matrix;
  matrix.rows = readInt(in);
  matrix.columns = readInt(in);
  // Checked one by one, since -2 times -3 would pass as 6 elements. The product below is taken in
  // 64 bits: 65536 by 65536 is 2^32, which would overflow 32 bits before checkSize could refuse
  // it.
  if (matrix.rows < 0 || matrix.columns < 0) fail("Matrix size out of range.\n");
  std::int64_t count = std::int64_t{matrix.rows} * matrix.columns;
  matrix.values = readReals<T>(in, count, storedSize, "Matrix");
  return matrix;
}

}  // namespace

std::string readKey(std::istream& in) {
  std::string key;
  // The NUL counts among the 100 bytes, so a key holds at most 99 characters; a longer one, or a
  // stream that ends first, fails.
  for (int read = 0; read < 100; ++read) {
    char c = 0;
    in.read(&c, 1);
    if (in.gcount() != 1) break;
    if (c == '\0') return key;
    key += c;
  }
  fail("File does not contain binary data.\n");
}

std::string readToken(std::istream& in) {
  std::string token;
  while (token.size() < 100) {
    char c = 0;
    in.read(&c, 1);
    // The end of the stream is no error here, so a token without a trailing space means the stream
    // ended or the limit was reached.
    if (in.gcount() != 1) break;
    token += c;
    if (c == ' ') break;
  }
  return token;
}

std::int32_t readInt(std::istream& in) {
  int width = readWidth(in);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(readSigned(in, width)));
}

BinaryMatrix<float> readFloatMatrix(std::istream& in) { return readMatrix<float>(in); }

BinaryMatrix<double> readDoubleMatrix(std::istream& in) { return readMatrix<double>(in); }

std::vector<float> readFloatVector(std::istream& in) {
  std::size_t storedSize = readRealType(in);
  readShape(in, 'V', kNotVector);
  // A negative length throws in checkSize, whereas readIntVector takes it as empty.
  return readReals<float>(in, readInt(in), storedSize, "Vector");
}

std::vector<std::int32_t> readIntVector(std::istream& in, bool expectMarker) {
  if (expectMarker) {
    if (readByte(in) != 'I') fail("Unknown datatype!\n");
    readShape(in, 'V', kNotVector);
  }
  int width = readWidth(in);
  std::int64_t count = readSigned(in, width);
  if (count <= 0) return {};
  // The check uses the stored width, which may differ from the 4 bytes an element takes in memory.
  checkSize(in, count, static_cast<std::size_t>(width), "Vector");
  std::vector<std::int32_t> values(static_cast<std::size_t>(count));
  for (auto& value : values) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(readSigned(in, width)));
  }
  return values;
}

}  // namespace pavilion::resources
