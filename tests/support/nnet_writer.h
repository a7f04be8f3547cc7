/*
 * Builds a network file in memory by appending bytes to one string. The primitives write numbers,
 * keywords, vectors and matrices; the layer methods combine them into records and return the
 * writer, so calls can be chained. Bytes land in call order, so begin comes first, then the
 * layers, end, and targets last. The free functions make random dense weights and thin them out
 * into sparse forms. Shapes are written as given, so callers must pass matching sizes.
 */
#pragma once
// Writes network files in the binary network format, so that tests and
// benchmarks build the networks they run. The system itself only reads them.
//
//   NnetWriter net;
//   net.begin().affine(weights, bias).end().targets({"jaw", "lips"});
//   std::istringstream in(net.bytes());

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace pavilion::test {

// Row-major values with their shape.
struct DenseMatrix {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::vector<float> values;

  // Element (1, 2) of a 2 x 3 matrix is values[1 * 3 + 2], the last one. Both indices must be in
  // range.
  float& at(std::int32_t row, std::int32_t column) { return values[static_cast<std::size_t>(row) * columns + column]; }
  float at(std::int32_t row, std::int32_t column) const {
    return values[static_cast<std::size_t>(row) * columns + column];
  }
};

// 0-based entry of a sparse matrix (written 1-based).
struct SparseEntry {
  std::int32_t row;
  std::int32_t column;
  float value;
};

struct SparseMatrixData {
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  std::vector<SparseEntry> entries;
};

// 0-based index of a sparse vector (written 1-based).
struct SparseVectorData {
  std::int32_t size = 0;
  std::vector<std::pair<std::int32_t, float>> entries;
};

// With N = 8 cells, rows 0-7 belong to g, 8-15 to i, 16-23 to f and 24-31 to o, in both matrices
// and in the bias. Each peephole vector holds one weight per cell.
struct LstmWeights {
  DenseMatrix input;      // 4N x input, gate blocks g, i, f, o
  DenseMatrix recurrent;  // 4N x N
  std::vector<float> bias;
  std::vector<float> peepholeInput, peepholeForget, peepholeOutput;
};

inline DenseMatrix randomMatrix(std::mt19937& random, std::int32_t rows, std::int32_t columns, float scale) {
  std::uniform_real_distribution<float> uniform(-scale, scale);
  DenseMatrix matrix{rows, columns, std::vector<float>(static_cast<std::size_t>(rows) * columns)};
  for (float& value : matrix.values) value = uniform(random);
  return matrix;
}

inline std::vector<float> randomVector(std::mt19937& random, std::int32_t size, float scale) {
  return randomMatrix(random, 1, size, scale).values;
}

inline LstmWeights randomLstm(std::mt19937& random, std::int32_t input, std::int32_t cells, float scale) {
  // Braced initialisers are evaluated left to right, which fixes the order of the draws: input
  // weights, recurrent weights, bias, then the three peepholes.
  return {randomMatrix(random, 4 * cells, input, scale), randomMatrix(random, 4 * cells, cells, scale),
          randomVector(random, 4 * cells, scale),        randomVector(random, cells, scale),
          randomVector(random, cells, scale),            randomVector(random, cells, scale)};
}

// Keeps about `density` of the entries of a dense matrix.
inline SparseMatrixData sparsify(std::mt19937& random, const DenseMatrix& dense, double density) {
  std::bernoulli_distribution keep(density);
  SparseMatrixData sparse{dense.rows, dense.columns, {}};
  for (std::int32_t row = 0; row < dense.rows; ++row) {
    for (std::int32_t column = 0; column < dense.columns; ++column) {
      // One draw decides each position, and a kept entry is stored even when its value is 0.
      // Entries come out sorted by row, then column.
      if (keep(random)) sparse.entries.push_back({row, column, dense.at(row, column)});
    }
  }
  return sparse;
}

inline SparseVectorData sparsify(const std::vector<float>& dense) {
  SparseVectorData sparse{static_cast<std::int32_t>(dense.size()), {}};
  for (std::size_t k = 0; k < dense.size(); ++k) {
    // Drops exact zeros only, so {0, 2, 0} becomes size 3 with the single entry (1, 2).
    if (dense[k] != 0.0f) sparse.entries.emplace_back(static_cast<std::int32_t>(k), dense[k]);
  }
  return sparse;
}

class NnetWriter {
 public:
  // --- primitives ---
  NnetWriter& raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }
  NnetWriter& byte(char value) {
    bytes_.push_back(value);
    return *this;
  }
  // The argument's type sets the byte count: a float appends 4 bytes, a double 8, in the host's
  // byte order and with no width byte in front.
  template <typename T>
  NnetWriter& value(T value) {
    char buffer[sizeof(T)];
    std::memcpy(buffer, &value, sizeof(T));
    bytes_.append(buffer, sizeof(T));
    return *this;
  }
  // A keyword with its trailing space, given without it.
  NnetWriter& token(const std::string& text) { return raw(text + " "); }
  // A width byte comes before the number: 13 at width 4 takes five bytes, the 4 and then the
  // 32-bit value.
  NnetWriter& integer(std::int64_t value, int width = 4) {
    byte(static_cast<char>(width));
    writeWidth(value, width);
    return *this;
  }
  // size 4: single; 8: double; 16: double and 8 filler bytes.
  NnetWriter& binaryFloat(double number, int size = 4) {
    byte(static_cast<char>(size));
    if (size == 4) return value(static_cast<float>(number));
    value(number);
    if (size == 16) raw(std::string(8, '\x7f'));
    return *this;
  }
  // Only type 'D' widens the values to doubles; the letter also starts the marker, "FM " or "DM ",
  // so the two agree. The values follow the shape without width bytes.
  NnetWriter& matrix(const DenseMatrix& matrix, char type = 'F') {
    raw(std::string{type, 'M', ' '}).integer(matrix.rows).integer(matrix.columns);
    return reals(matrix.values, type);
  }
  NnetWriter& vector(const std::vector<float>& values, char type = 'F') {
    raw(std::string{type, 'V', ' '}).integer(static_cast<std::int64_t>(values.size()));
    return reals(values, type);
  }
  NnetWriter& intVector(const std::vector<std::int32_t>& values, bool marker = true, int width = 4) {
    if (marker) raw("IV ");
    // One width byte covers the count and all the elements: {-1, 0, 2} at width 4 takes 1 + 4 + 3
    // * 4 = 17 bytes, plus 3 for the marker.
    byte(static_cast<char>(width));
    writeWidth(static_cast<std::int64_t>(values.size()), width);
    for (std::int32_t v : values) writeWidth(v, width);
    return *this;
  }
  NnetWriter& sparseMatrix(const SparseMatrixData& matrix) {
    integer(matrix.rows).integer(matrix.columns);
    intVector(std::vector<std::int32_t>(static_cast<std::size_t>(matrix.columns), 0));
    std::vector<std::int32_t> rows, columns;
    std::vector<float> values;
    for (const SparseEntry& entry : matrix.entries) {
      // Row, column and value of one entry share a position in the three lists; entry (0, 2) goes
      // out as row 1, column 3.
      rows.push_back(entry.row + 1);
      columns.push_back(entry.column + 1);
      values.push_back(entry.value);
    }
    return intVector(rows).intVector(columns).vector(values);
  }
  NnetWriter& sparseVector(const SparseVectorData& sparse) {
    integer(sparse.size);
    std::vector<std::int32_t> indices;
    std::vector<float> values;
    for (const auto& [index, value] : sparse.entries) {
      indices.push_back(index + 1);
      values.push_back(value);
    }
    intVector(indices);
    return vector(values);
  }

  // --- network structure ---
  // Empty key (or the given one), binary marker, "<Nnet> ".
  NnetWriter& begin(const std::string& key = {}) { return raw(key).byte('\0').byte('B').token("<Nnet>"); }
  NnetWriter& end() { return token("</Nnet>"); }
  // The space after a name ends it, so a name must not contain one.
  NnetWriter& targets(const std::vector<std::string>& names) {
    token("<Targets>");
    for (const std::string& name : names) token(name);
    return token("</Targets>");
  }

  // --- layer records ---
  NnetWriter& splice(std::int32_t input, const std::vector<std::int32_t>& offsets) {
    // Output size comes before input size: 3 inputs with offsets {-1, 0, 2} give 9 and 3.
    token("<Splice>").integer(input * static_cast<std::int64_t>(offsets.size())).integer(input);
    return intVector(offsets, false);
  }
  NnetWriter& shift(const std::vector<float>& shifts) { return elementwise("<AddShift>", shifts); }
  NnetWriter& rescale(const std::vector<float>& scales) { return elementwise("<Rescale>", scales); }
  NnetWriter& affine(const DenseMatrix& weights, const std::vector<float>& bias) {
    token("<AffineTransform>").integer(weights.rows).integer(weights.columns);
    token("<LearnRateCoef>").binaryFloat(1.0).token("<BiasLearnRateCoef>").binaryFloat(1.0);
    token("<MaxNorm>").binaryFloat(0.0);
    return matrix(weights).vector(bias);
  }
  NnetWriter& sparseAffine(const SparseMatrixData& weights, const SparseVectorData& bias) {
    token("<SparseAffineTransform>").integer(weights.rows).integer(weights.columns);
    return sparseMatrix(weights).sparseVector(bias);
  }
  NnetWriter& lstm(const LstmWeights& weights) {
    // The cell count comes from the recurrent matrix, which has one column per cell, and serves as
    // both the output size and the cell size.
    const std::int32_t cells = weights.recurrent.columns;
    token("<LstmProjectedStreams>").integer(cells).integer(weights.input.columns);
    token("<CellDim>").integer(cells).token("<ClipGradient>").binaryFloat(5.0);
    matrix(weights.input).matrix(weights.recurrent).vector(weights.bias);
    vector(weights.peepholeInput).vector(weights.peepholeForget).vector(weights.peepholeOutput);
    return matrix(DenseMatrix{cells, cells, std::vector<float>(static_cast<std::size_t>(cells) * cells)});
  }
  NnetWriter& sparseLstm(const SparseMatrixData& input, const SparseMatrixData& recurrent,
                         const SparseVectorData& bias) {
    token("<SparseLstmProjectedStreams>").integer(recurrent.columns).integer(input.columns);
    return sparseMatrix(input).sparseMatrix(recurrent).sparseVector(bias);
  }

  // Refers to the writer's own buffer; copy it when the writer is a temporary at the end of a
  // chain.
  const std::string& bytes() const { return bytes_; }

 private:
  NnetWriter& reals(const std::vector<float>& values, char type) {
    for (float v : values) {
      if (type == 'D') {
        value(static_cast<double>(v));
      } else {
        value(v);
      }
    }
    return *this;
  }
  NnetWriter& elementwise(const std::string& keyword, const std::vector<float>& values) {
    const auto size = static_cast<std::int64_t>(values.size());
    token(keyword).integer(size).integer(size).token("<LearnRateCoef>").binaryFloat(1.0);
    return vector(values);
  }
  // The number is narrowed to the width, so it must fit: width 1 holds -128 to 127.
  void writeWidth(std::int64_t number, int width) {
    switch (width) {
      case 1: value(static_cast<std::int8_t>(number)); break;
      case 2: value(static_cast<std::int16_t>(number)); break;
      case 8: value(number); break;
      default: value(static_cast<std::int32_t>(number)); break;
    }
  }

  std::string bytes_;
};

}  // namespace pavilion::test
