#pragma once
// Pieces shared by the layer records of a network file: the dimensions that
// open every record, keywords, binary floats, sparse matrices and vectors.
// Failures throw std::runtime_error with a message ending in a line feed.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "filters/nnet/layer_types.h"

namespace pavilion::filters::nnet {

// Layer dimensions above this are refused: no network of this system comes
// near it, and a corrupt size must not turn into a huge allocation.
inline constexpr std::int32_t kMaxLayerDimension = 1 << 20;

struct LayerDimensions {
  std::int32_t output = 0;
  std::int32_t input = 0;
};

// "<Class>: Unexpected dimensionalities encountered.\n"
[[noreturn]] void throwDimensionError(std::string_view layerClass);
// "<Class>: Unexpected data encountered.\n"
[[noreturn]] void throwDataError(std::string_view layerClass);

// The output and input dimension that open a record, in that order; a
// negative or oversized one is a dimension error of the layer class.
LayerDimensions readLayerDimensions(std::istream& in, std::string_view layerClass);

// Reads a token and requires it to be `keyword` (with its trailing space),
// else a data error of the layer class.
void expectKeyword(std::istream& in, std::string_view keyword, std::string_view layerClass);

// One size byte, then an IEEE single (4), a double (8), or a double followed
// by 8 ignored bytes (16); converted to single.
float readBinaryFloat(std::istream& in);

// Rows, columns, a column-count vector (not used), 1-based row indices,
// 1-based column indices and values; entries at the same position add up.
SparseLayerMatrix readSparseMatrix(std::istream& in);

// Size, 1-based indices and values; a repeated index keeps its last value.
SparseLayerVector readSparseVector(std::istream& in);

// A matrix read from the file, checked to be rows x columns.
LayerMatrix readDenseMatrix(std::istream& in, std::int64_t rows, std::int64_t columns,
                            std::string_view layerClass);
// A vector read from the file, checked to hold `size` values.
LayerVector readDenseVector(std::istream& in, std::int64_t size, std::string_view layerClass);

// The body of a per-element record (rescale, shift): dimensions,
// "<LearnRateCoef> " and a binary float (ignored), then one vector whose
// length must equal both dimensions.
LayerVector readElementwiseRecord(std::istream& in, std::string_view layerClass);

}  // namespace pavilion::filters::nnet
