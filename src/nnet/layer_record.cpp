/*
 * Reads the parts that layer records are made of, on top of the nnet_io primitives, and checks
 * them before they become Eigen objects. Dimensions come first in a record and then serve as the
 * expected sizes for the dense data that follows. Sparse data arrives as parallel index and value
 * vectors with indices counted from 1, which are checked and shifted to start at 0. Failures throw
 * std::runtime_error, and those tied to a layer begin with its class name. Reads must follow the
 * order of the file, since nothing here seeks back.
 */
#include "nnet/layer_record.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "nnet/binary_input.h"

namespace pavilion {
namespace {

[[noreturn]] void fail(const std::string& message) { throw std::runtime_error(message); }

// Both ends are allowed, so zero is a valid dimension here.
bool isDimension(std::int64_t value) { return value >= 0 && value <= kMaxLayerDimension; }

}  // namespace

void throwDimensionError(std::string_view layer_class) {
  fail(std::string(layer_class) + ": Unexpected dimensionalities encountered.\n");
}

void throwDataError(std::string_view layer_class) {
  fail(std::string(layer_class) + ": Unexpected data encountered.\n");
}

LayerDimensions readLayerDimensions(std::istream& in, std::string_view layer_class) {
  LayerDimensions dimensions;
  // The file stores the output dimension before the input dimension; swapping these two reads
  // would exchange them without an error for most layers.
  dimensions.output = nnet_io::readInt(in);
  dimensions.input = nnet_io::readInt(in);
  if (!isDimension(dimensions.output) || !isDimension(dimensions.input)) {
    throwDimensionError(layer_class);
  }
  return dimensions;
}

void expectKeyword(std::istream& in, std::string_view keyword, std::string_view layer_class) {
  // The token keeps its trailing space, so the keyword must be passed with one, as in
  // "<LearnRateCoef> ". A stream that ends early yields a shorter token and so ends in the data
  // error too.
  if (nnet_io::readToken(in) != keyword) throwDataError(layer_class);
}

float readBinaryFloat(std::istream& in) {
  const int size = static_cast<unsigned char>(nnet_io::readByte(in));
  if (size != 4 && size != 8 && size != 16) fail("Unknown data type.\n");
  if (size == 4) {
    float value;
    nnet_io::readBytes(in, reinterpret_cast<char*>(&value), sizeof value);
    return value;
  }
  double value;
  nnet_io::readBytes(in, reinterpret_cast<char*>(&value), sizeof value);
  // The remaining eight bytes must be consumed as well, or the next read would start in the middle
  // of this value.
  if (size == 16) {
    char ignored[8];
    nnet_io::readBytes(in, ignored, sizeof ignored);
  }
  return static_cast<float>(value);
}

SparseLayerMatrix readSparseMatrix(std::istream& in) {
  const std::int32_t rows = nnet_io::readInt(in);
  const std::int32_t columns = nnet_io::readInt(in);
  if (!isDimension(rows) || !isDimension(columns)) fail("Sparse matrix dimensions out of range.\n");
  const std::vector<std::int32_t> column_counts = nnet_io::readIntVector(in, true);
  const std::vector<std::int32_t> row_indices = nnet_io::readIntVector(in, true);
  const std::vector<std::int32_t> column_indices = nnet_io::readIntVector(in, true);
  const std::vector<float> values = nnet_io::readFloatVector(in);
  // The loop below indexes three vectors with one k, so their lengths must agree first. Of
  // column_counts only the length is checked; the matrix is built from the row and column indices.
  if (column_counts.size() != static_cast<std::size_t>(columns) ||
      row_indices.size() != column_indices.size() || row_indices.size() != values.size()) {
    fail("Sparse matrix components do not match.\n");
  }
  std::vector<Eigen::Triplet<float>> entries;
  entries.reserve(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::int32_t row = row_indices[k];
    const std::int32_t column = column_indices[k];
    // Indices count from 1, so in a matrix of 3 rows the values 1 to 3 pass and become 0 to 2.
    // Checking before the shift keeps Eigen from being given a position outside the matrix.
    if (row < 1 || row > rows || column < 1 || column > columns) {
      fail("Sparse matrix index outside its dimensions.\n");
    }
    entries.emplace_back(row - 1, column - 1, values[k]);
  }
  SparseLayerMatrix matrix(rows, columns);
  // Triplets may come in any order, and setFromTriplets adds up those that share a position,
  // unlike readSparseVector, where the last one wins.
  matrix.setFromTriplets(entries.begin(), entries.end());
  matrix.makeCompressed();
  return matrix;
}

SparseLayerVector readSparseVector(std::istream& in) {
  const std::int32_t size = nnet_io::readInt(in);
  if (!isDimension(size)) fail("Sparse vector size out of range.\n");
  const std::vector<std::int32_t> indices = nnet_io::readIntVector(in, true);
  const std::vector<float> values = nnet_io::readFloatVector(in);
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
    // Sorting has put equal indices side by side, so an entry is skipped when the next has the
    // same index. File indices 4, 2, 4 with values 1, 5, 9 sort to (1, 5), (3, 1), (3, 9), and the
    // vector keeps 5 at 1 and 9 at 3.
    const bool superseded = k + 1 < entries.size() && entries[k + 1].first == entries[k].first;
    // insertBack appends without searching, so it needs strictly increasing indices; the sort and
    // the skipped duplicates provide that.
    if (!superseded) vector.insertBack(entries[k].first) = entries[k].second;
  }
  return vector;
}

LayerMatrix readDenseMatrix(std::istream& in, std::int64_t rows, std::int64_t columns,
                            std::string_view layer_class) {
  nnet_io::FloatMatrixData data = nnet_io::readFloatMatrix(in);
  if (data.rows != rows || data.columns != columns) throwDimensionError(layer_class);
  // The Map is only a view of data.values, which is destroyed on return; converting it to the
  // return type copies the elements.
  return Eigen::Map<const LayerMatrix>(data.values.data(), data.rows, data.columns);
}

LayerVector readDenseVector(std::istream& in, std::int64_t size, std::string_view layer_class) {
  const std::vector<float> values = nnet_io::readFloatVector(in);
  // The size is compared once the whole vector has been read, so a wrong length is reported as a
  // dimension error and a truncated one as the end of data.
  if (static_cast<std::int64_t>(values.size()) != size) throwDimensionError(layer_class);
  return Eigen::Map<const LayerVector>(values.data(), static_cast<Eigen::Index>(values.size()));
}

LayerVector readElementwiseRecord(std::istream& in, std::string_view layer_class) {
  const LayerDimensions dimensions = readLayerDimensions(in, layer_class);
  expectKeyword(in, "<LearnRateCoef> ", layer_class);
  // The coefficient is not used, but it must be read to bring the stream to the vector's header.
  readBinaryFloat(in);
  LayerVector values = readDenseVector(in, dimensions.output, layer_class);
  // An elementwise layer has one value for each component, so both dimensions must be equal. The
  // vector was already held to the output size, and this ties the input to it.
  if (dimensions.input != dimensions.output) throwDimensionError(layer_class);
  return values;
}

}  // namespace pavilion
