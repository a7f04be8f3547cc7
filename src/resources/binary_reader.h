#pragma once
// Readers of the binary matrix and vector encoding numeric model data is
// stored in (the binary encoding of the Kaldi speech toolkit): an optional
// key ended by NUL, the marker "B", then space-terminated tokens,
// size-prefixed little-endian integers and typed matrices and vectors.
//
// Every failure throws BinaryFormatError with a message ending in a line
// feed; no partial result is returned. Dimensions that are negative, larger
// than kMaxBinaryElements or larger than what is left in a seekable stream are
// refused before anything is allocated.

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pavilion::resources {

class BinaryFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most elements one matrix or vector may hold.
inline constexpr std::int64_t kMaxBinaryElements = std::int64_t{1} << 26;

template <class T>
struct BinaryMatrix {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::vector<T> values;  // row-major
};

// The text before the NUL that ends the key (the NUL is consumed).
std::string readKey(std::istream& in);
// Bytes up to and including the first space, at most 100; shorter when the
// stream ends first.
std::string readToken(std::istream& in);
// A width byte (1, 2, 4 or 8) and a little-endian signed value of that width;
// for width 8 the low 32 bits.
std::int32_t readInt(std::istream& in);
// "F" or "D", "M", space, rows, columns, the elements converted to the
// requested type.
BinaryMatrix<float> readFloatMatrix(std::istream& in);
BinaryMatrix<double> readDoubleMatrix(std::istream& in);
// "F" or "D", "V", space, length, the elements.
std::vector<float> readFloatVector(std::istream& in);
// Optionally "I", "V", space; then a width byte, the count in that width and
// count elements of that width, each sign-extended. A negative count gives no
// elements.
std::vector<std::int32_t> readIntVector(std::istream& in, bool expectMarker);

}  // namespace pavilion::resources
