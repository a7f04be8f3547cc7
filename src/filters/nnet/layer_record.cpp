/*
 * Decodes the fields that layer records are made of and checks them before a layer is built from
 * them. Each reader consumes its bytes and nothing is rewound, so callers must ask for the fields
 * in stream order. Sizes are checked against the dimensions announced earlier, 1-based file
 * indices become 0-based, and results are returned in Eigen objects that own their storage.
 */
#include "filters/nnet/layer_record.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "resources/binary_reader.h"

namespace pavilion::filters::nnet {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// Exactly `count` bytes of the stream.
void readBytes(std::istream& in, void* into, std::size_t count) {
  // A short read sets the stream's fail state, so getting fewer bytes than requested also ends
  // here.
  if (!in.read(static_cast<char*>(into), static_cast<std::streamsize>(count))) fail("Unexpected end of data.\n");
}

// Both ends are inclusive: 0 and 1 << 20 = 1048576 pass, while -1 and 1048577 do not.
bool isDimension(std::int64_t value) { return value >= 0 && value <= kMaxLayerDimension; }

}  // namespace

void throwDimensionError(std::string_view layerClass) {
  fail(std::string(layerClass) + ": Unexpected dimensionalities encountered.\n");
}

void throwDataError(std::string_view layerClass) {
  fail(std::string(layerClass) + ": Unexpected data encountered.\n");
}

LayerDimensions readLayerDimensions(std::istream& in, std::string_view layerClass) {
  LayerDimensions dimensions;
  dimensions.output = resources::readInt(in);
  dimensions.input = resources::readInt(in);
  if (!isDimension(dimensions.output) || !isDimension(dimensions.input)) {
    throwDimensionError(layerClass);
  }
  return dimensions;
}

void expectKeyword(std::istream& in, std::string_view keyword, std::string_view layerClass) {
  if (resources::readToken(in) != keyword) throwDataError(layerClass);
}

float readBinaryFloat(std::istream& in) {
  unsigned char size = 0;
  readBytes(in, &size, 1);
  // Checked before the value is read, because the size byte decides how many bytes follow.
  if (size != 4 && size != 8 && size != 16) fail("Unknown data type.\n");
  if (size == 4) {
    float value;
    readBytes(in, &value, sizeof value);
    return value;
  }
  // Sizes 8 and 16 both take their value from a double stored in the machine's own byte order.
  double value;
  readBytes(in, &value, sizeof value);
  if (size == 16) {
    // Skips the rest of a 16-byte value, so that 1 + 8 + 8 = 17 bytes are consumed and the next
    // field starts where it should.
    char ignored[8];
    readBytes(in, ignored, sizeof ignored);
  }
  return static_cast<float>(value);
}

SparseLayerMatrix readSparseMatrix(std::istream& in) {
  const std::int32_t rows = resources::readInt(in);
  const std::int32_t columns = resources::readInt(in);
  if (!isDimension(rows) || !isDimension(columns)) fail("Sparse matrix dimensions out of range.\n");
  const std::vector<std::int32_t> columnCounts = resources::readIntVector(in, true);
  const std::vector<std::int32_t> rowIndices = resources::readIntVector(in, true);
  const std::vector<std::int32_t> columnIndices = resources::readIntVector(in, true);
  const std::vector<float> values = resources::readFloatVector(in);
  // The counts' values play no part in building the matrix, but there must be one per column. The
  // other three vectors are parallel, so entry k takes its row, column and value from the same
  // position in each.
  if (columnCounts.size() != static_cast<std::size_t>(columns) ||
      rowIndices.size() != columnIndices.size() || rowIndices.size() != values.size()) {
    fail("Sparse matrix components do not match.\n");
  }
  std::vector<Eigen::Triplet<float>> entries;
  entries.reserve(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::int32_t row = rowIndices[k];
    const std::int32_t column = columnIndices[k];
    // The indices are tested while still 1-based; setFromTriplets relies on every position lying
    // inside the matrix.
    if (row < 1 || row > rows || column < 1 || column > columns) {
      fail("Sparse matrix index outside its dimensions.\n");
    }
    // In a 4 x 2 matrix, file position (3, 1) becomes (2, 0).
    entries.emplace_back(row - 1, column - 1, values[k]);
  }
  SparseLayerMatrix matrix(rows, columns);
  // Triplets may come in any order, and repeats are summed: 0.5 and 0.25 at one position are
  // stored as 0.75.
  matrix.setFromTriplets(entries.begin(), entries.end());
  matrix.makeCompressed();
  return matrix;
}

SparseLayerVector readSparseVector(std::istream& in) {
  const std::int32_t size = resources::readInt(in);
  if (!isDimension(size)) fail("Sparse vector size out of range.\n");
  const std::vector<std::int32_t> indices = resources::readIntVector(in, true);
  const std::vector<float> values = resources::readFloatVector(in);
  if (indices.size() != values.size()) fail("Sparse vector components do not match.\n");
  std::vector<std::pair<std::int32_t, float>> entries;
  entries.reserve(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (indices[k] < 1 || indices[k] > size) fail("Sparse vector index outside its size.\n");
    entries.emplace_back(indices[k] - 1, values[k]);
  }
  // Stable, so that among equal indices the file order survives and the
  // last value can be kept.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  SparseLayerVector vector(size);
  vector.reserve(static_cast<Eigen::Index>(entries.size()));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // insertBack needs strictly increasing indices, so only the last entry of a run of equal ones
    // is inserted. File indices 5, 2, 5 with values 1, 2, 3 sort to (1, 2), (4, 1), (4, 3); the
    // middle pair is skipped and the vector holds 2 at index 1 and 3 at index 4.
    const bool superseded = k + 1 < entries.size() && entries[k + 1].first == entries[k].first;
    if (!superseded) vector.insertBack(entries[k].first) = entries[k].second;
  }
  return vector;
}

LayerMatrix readDenseMatrix(std::istream& in, std::int64_t rows, std::int64_t columns,
                            std::string_view layerClass) {
  resources::BinaryMatrix<float> data = resources::readFloatMatrix(in);
  if (data.rows != rows || data.columns != columns) throwDimensionError(layerClass);
  // The map only views the local buffer, row by row as LayerMatrix stores it; converting it to the
  // return type copies the values before the buffer is destroyed.
  return Eigen::Map<const LayerMatrix>(data.values.data(), data.rows, data.columns);
}

LayerVector readDenseVector(std::istream& in, std::int64_t size, std::string_view layerClass) {
  const std::vector<float> values = resources::readFloatVector(in);
  if (static_cast<std::int64_t>(values.size()) != size) throwDimensionError(layerClass);
  return Eigen::Map<const LayerVector>(values.data(), static_cast<Eigen::Index>(values.size()));
}

LayerVector readElementwiseRecord(std::istream& in, std::string_view layerClass) {
  const LayerDimensions dimensions = readLayerDimensions(in, layerClass);
  expectKeyword(in, "<LearnRateCoef> ", layerClass);
  readBinaryFloat(in);
  LayerVector values = readDenseVector(in, dimensions.output, layerClass);
  // The vector's length already equals the output dimension, so this comparison ties it to the
  // input dimension as well.
  if (dimensions.input != dimensions.output) throwDimensionError(layerClass);
  return values;
}

}  // namespace pavilion::filters::nnet
