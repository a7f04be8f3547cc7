#pragma once
// The binary primitives a network file is made of (key, tokens, integers,
// float matrices and vectors, integer vectors), read from a byte stream.
// Every failure, including a stream that ends early, throws
// std::runtime_error with a message ending in a line feed; no partial result
// is returned.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace pavilion::nnet_io {

struct FloatMatrixData {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::vector<float> values;  // row-major
};

// The text before the key's NUL byte (at most 99 bytes).
std::string readKey(std::istream& in);
// Bytes up to and including the first space, at most 100; shorter (possibly
// empty) when the stream ends first.
std::string readToken(std::istream& in);
// One byte.
char readByte(std::istream& in);
// Exactly count bytes.
void readBytes(std::istream& in, char* into, std::size_t count);
std::int32_t readInt(std::istream& in);
FloatMatrixData readFloatMatrix(std::istream& in);
std::vector<float> readFloatVector(std::istream& in);
std::vector<std::int32_t> readIntVector(std::istream& in, bool expect_marker);

}  // namespace pavilion::nnet_io
