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
void read_bytes(std::istream& in, void* into, std::size_t count) {
  if (!in.read(static_cast<char*>(into), static_cast<std::streamsize>(count))) fail("Unexpected end of data.\n");
}

bool is_dimension(std::int64_t value) { return value >= 0 && value <= kMaxLayerDimension; }

}  // namespace

void throw_dimension_error(std::string_view layer_class) {
  fail(std::string(layer_class) + ": Unexpected dimensionalities encountered.\n");
}

void throw_data_error(std::string_view layer_class) {
  fail(std::string(layer_class) + ": Unexpected data encountered.\n");
}

LayerDimensions read_layer_dimensions(std::istream& in, std::string_view layer_class) {
  LayerDimensions dimensions;
  dimensions.output = resources::readInt(in);
  dimensions.input = resources::readInt(in);
  if (!is_dimension(dimensions.output) || !is_dimension(dimensions.input)) {
    throw_dimension_error(layer_class);
  }
  return dimensions;
}

void expect_keyword(std::istream& in, std::string_view keyword, std::string_view layer_class) {
  if (resources::readToken(in) != keyword) throw_data_error(layer_class);
}

float read_binary_float(std::istream& in) {
  unsigned char size = 0;
  read_bytes(in, &size, 1);
  if (size != 4 && size != 8 && size != 16) fail("Unknown data type.\n");
  if (size == 4) {
    float value;
    read_bytes(in, &value, sizeof value);
    return value;
  }
  double value;
  read_bytes(in, &value, sizeof value);
  if (size == 16) {
    char ignored[8];
    read_bytes(in, ignored, sizeof ignored);
  }
  return static_cast<float>(value);
}

SparseLayerMatrix read_sparse_matrix(std::istream& in) {
  const std::int32_t rows = resources::readInt(in);
  const std::int32_t columns = resources::readInt(in);
  if (!is_dimension(rows) || !is_dimension(columns)) fail("Sparse matrix dimensions out of range.\n");
  const std::vector<std::int32_t> column_counts = resources::readIntVector(in, true);
  const std::vector<std::int32_t> row_indices = resources::readIntVector(in, true);
  const std::vector<std::int32_t> column_indices = resources::readIntVector(in, true);
  const std::vector<float> values = resources::readFloatVector(in);
  if (column_counts.size() != static_cast<std::size_t>(columns) ||
      row_indices.size() != column_indices.size() || row_indices.size() != values.size()) {
    fail("Sparse matrix components do not match.\n");
  }
  std::vector<Eigen::Triplet<float>> entries;
  entries.reserve(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::int32_t row = row_indices[k];
    const std::int32_t column = column_indices[k];
    if (row < 1 || row > rows || column < 1 || column > columns) {
      fail("Sparse matrix index outside its dimensions.\n");
    }
    entries.emplace_back(row - 1, column - 1, values[k]);
  }
  SparseLayerMatrix matrix(rows, columns);
  matrix.setFromTriplets(entries.begin(), entries.end());
  matrix.makeCompressed();
  return matrix;
}

SparseLayerVector read_sparse_vector(std::istream& in) {
  const std::int32_t size = resources::readInt(in);
  if (!is_dimension(size)) fail("Sparse vector size out of range.\n");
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
    const bool superseded = k + 1 < entries.size() && entries[k + 1].first == entries[k].first;
    if (!superseded) vector.insertBack(entries[k].first) = entries[k].second;
  }
  return vector;
}

LayerMatrix read_dense_matrix(std::istream& in, std::int64_t rows, std::int64_t columns,
                            std::string_view layer_class) {
  resources::BinaryMatrix<float> data = resources::readFloatMatrix(in);
  if (data.rows != rows || data.columns != columns) throw_dimension_error(layer_class);
  return Eigen::Map<const LayerMatrix>(data.values.data(), data.rows, data.columns);
}

LayerVector read_dense_vector(std::istream& in, std::int64_t size, std::string_view layer_class) {
  const std::vector<float> values = resources::readFloatVector(in);
  if (static_cast<std::int64_t>(values.size()) != size) throw_dimension_error(layer_class);
  return Eigen::Map<const LayerVector>(values.data(), static_cast<Eigen::Index>(values.size()));
}

LayerVector read_elementwise_record(std::istream& in, std::string_view layer_class) {
  const LayerDimensions dimensions = read_layer_dimensions(in, layer_class);
  expect_keyword(in, "<LearnRateCoef> ", layer_class);
  read_binary_float(in);
  LayerVector values = read_dense_vector(in, dimensions.output, layer_class);
  if (dimensions.input != dimensions.output) throw_dimension_error(layer_class);
  return values;
}

}  // namespace pavilion::filters::nnet
