// Reading network files: the stream grammar, identity removal, the binary
// primitives, target names, and refusal of malformed files.

#include "filters/nnet/nnet_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <stdexcept>

#include "support/log_capture.h"
#include "support/nnet_fixtures.h"
#include "support/nnet_writer.h"

namespace pavilion::test {
namespace {

// A status of -1 means that reading threw, since the status is assigned only when read_nnet
// returns. The layer count is filled in either way.
struct ReadResult {
  int status = -1;
  std::size_t layers = 0;
  std::string error;  // message of the exception, if one was thrown
};

// Only std::runtime_error is turned into a result. Another exception, such as a failed allocation
// or a std::logic_error, leaves this function and fails the calling test, so a malformed file must
// be refused with the expected kind of error.
ReadResult readBytes(const std::string& bytes) {
  std::istringstream in(bytes);
  filters::nnet::Nnet layers;
  ReadResult result;
  try {
    result.status = filters::nnet::read_nnet(in, layers);
  } catch (const std::runtime_error& error) {
    result.error = error.what();
  }
  result.layers = layers.size();
  return result;
}

DenseMatrix identity(std::int32_t size) {
  // The cast comes before the multiplication so that the element count is computed in std::size_t
  // and not in 32 bits.
  DenseMatrix m{size, size, std::vector<float>(static_cast<std::size_t>(size) * size, 0.0f)};
  for (std::int32_t i = 0; i < size; ++i) m.at(i, i) = 1.0f;
  return m;
}

// Something that is never an identity, to see what is around it.
NnetWriter& scale2(NnetWriter& w) { return w.rescale({2.0f, 2.0f, 2.0f}); }

TEST(ReadNnet, StatusesOfTheStreamFrame) {
  // The explicit lengths are needed because the literals start with a zero byte, at which a plain
  // string conversion would stop. Here they count 2 bytes of mark, 7 for the opening token and 8
  // for the closing one: 17. The shorter <Net> makes it 16 below.
  EXPECT_EQ(readBytes(std::string("\0B<Nnet> </Nnet> ", 17)).status, filters::nnet::kNnetRead);
  EXPECT_EQ(readBytes(std::string("\0A<Nnet> </Nnet> ", 17)).status, filters::nnet::kNnetNotBinary);
  EXPECT_EQ(readBytes(std::string("\0B<Net> </Nnet> ", 16)).status, filters::nnet::kNnetNoHeader);
  EXPECT_EQ(readBytes(std::string("\0B<Nnet> <Bogus> ", 17)).status, filters::nnet::kNnetUnexpectedToken);
  // Ends without "</Nnet> ": the layers before stay appended.
  NnetWriter w;
  scale2(w.begin());
  const ReadResult cut = readBytes(w.bytes());
  EXPECT_EQ(cut.status, filters::nnet::kNnetUnexpectedToken);
  // A cut between records is reported by status and not by exception, and the caller's list keeps
  // the one layer read so far.
  EXPECT_EQ(cut.layers, 1u);
}

TEST(ReadNnet, LogsANonEmptyKeyAndRefusesAnOverlongOne) {
  {
    test::QuietRun run;
    // The key must not disturb the reading: the status is still success, and the one trace it
    // leaves is the log message, with nothing on the standard streams.
    EXPECT_EQ(readBytes(NnetWriter().begin("motion").end().bytes()).status, filters::nnet::kNnetRead);
    EXPECT_EQ(run.messages(), std::vector<std::string>{"Nnet: key motion"});
    EXPECT_EQ(run.standardOutput(), "");
    EXPECT_EQ(run.standardError(), "");
  }
  // A key of 100 characters ends in an exception, so the message is compared and not a status.
  EXPECT_EQ(readBytes(NnetWriter().begin(std::string(100, 'k')).end().bytes()).error,
            "File does not contain binary data.\n");
}

TEST(ReadNnet, AppendsToAnExistingList) {
  NnetWriter w;
  scale2(w.begin()).end();
  // Each stream holds its own copy of the file. Both copies take and give 3 values, so the second
  // network can follow the first in one list.
  std::istringstream first(w.bytes()), second(w.bytes());
  filters::nnet::Nnet layers;
  ASSERT_EQ(filters::nnet::read_nnet(first, layers), filters::nnet::kNnetRead);
  ASSERT_EQ(filters::nnet::read_nnet(second, layers), filters::nnet::kNnetRead);
  EXPECT_EQ(layers.size(), 2u);
}

TEST(ReadNnet, DropsLayersThatChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(NnetWriter&)> layer;
    bool kept;
  };
  // Identity is judged with a tolerance: 1 + 2e-7f is two float steps above 1 and still counts as
  // one, while a deviation of 1e-3 keeps the layer. Every case has three inputs and three outputs,
  // so the neighbours fit together whether or not the layer between them is dropped.
  const std::vector<Case> cases = {
      {"rescale by ones", [](NnetWriter& w) { w.rescale({1, 1, 1}); }, false},
      {"rescale with one 1.5", [](NnetWriter& w) { w.rescale({1, 1.5f, 1}); }, true},
      {"rescale nearly ones", [](NnetWriter& w) { w.rescale({1, 1 + 2e-7f, 1}); }, false},
      {"shift by zeros", [](NnetWriter& w) { w.shift({0, 0, 0}); }, false},
      {"shift by 1e-3", [](NnetWriter& w) { w.shift({0, 1e-3f, 0}); }, true},
      {"splice of offset 0", [](NnetWriter& w) { w.splice(3, {0}); }, false},
      {"splice of offset 1", [](NnetWriter& w) { w.splice(3, {1}); }, true},
      {"affine identity", [](NnetWriter& w) { w.affine(identity(3), {0, 0, 0}); }, false},
      {"affine identity with bias", [](NnetWriter& w) { w.affine(identity(3), {0, 0.1f, 0}); }, true},
      {"affine with off-diagonal",
       [](NnetWriter& w) {
         // The diagonal is all ones and the bias zero here, so the layer is kept only if the
         // elements off the diagonal are examined as well.
         DenseMatrix m = identity(3);
         m.at(0, 2) = 1e-3f;
         w.affine(m, {0, 0, 0});
       },
       true},
      {"sparse affine identity",
       [](NnetWriter& w) { w.sparseAffine({3, 3, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}}, {3, {}}); }, false},
      {"sparse affine missing a diagonal entry",
       [](NnetWriter& w) { w.sparseAffine({3, 3, {{0, 0, 1}, {2, 2, 1}}}, {3, {}}); }, true},
  };
  for (const Case& c : cases) {
    NnetWriter w;
    w.begin();
    scale2(w);
    // The case sits between two rescales by 2, which are never dropped. The count is therefore 3
    // if the layer was kept and 2 if it was removed.
    c.layer(w);
    scale2(w).end();
    const ReadResult result = readBytes(w.bytes());
    EXPECT_EQ(result.status, filters::nnet::kNnetRead) << c.name << ": " << result.error;
    EXPECT_EQ(result.layers, c.kept ? 3u : 2u) << c.name;
  }
}

TEST(ReadNnet, ReadsBinaryFloatsOfEverySize) {
  // The learn-rate coefficient of a rescale record is a binary float: a
  // wrong size must fail before its bytes are taken.
  auto record = [](std::function<void(NnetWriter&)> coefficient) {
    NnetWriter w;
    // The two integers are the output and input dimension. The coefficient is left to the caller,
    // so each variant differs from a good record in that one field.
    w.begin().token("<Rescale>").integer(2).integer(2).token("<LearnRateCoef>");
    coefficient(w);
    w.vector({2, 3}).end();
    return readBytes(w.bytes());
  };
  for (int size : {4, 8, 16}) {
    // 0.5 is exact in every binary float format, so the width of the field is all that changes
    // between the rounds.
    const ReadResult result = record([&](NnetWriter& w) { w.binaryFloat(0.5, size); });
    EXPECT_EQ(result.status, filters::nnet::kNnetRead) << size << ": " << result.error;
    EXPECT_EQ(result.layers, 1u);
  }
  // A size byte of 2 with two bytes behind it has the form of a number, yet no float of that width
  // is accepted.
  EXPECT_EQ(record([](NnetWriter& w) { w.byte(2).raw("\x01\x02"); }).error, "Unknown data type.\n");
}

TEST(ReadNnet, ReadsDoubleMatricesAndNarrowIntegers) {
  NnetWriter w;
  // The output dimension 2 is stored in one byte and the input dimension 1 in eight; the reader
  // has to go by the width stored with each integer.
  w.begin().token("<AffineTransform>").integer(2, 1).integer(1, 8);
  w.token("<LearnRateCoef>").binaryFloat(1).token("<BiasLearnRateCoef>").binaryFloat(1);
  w.token("<MaxNorm>").binaryFloat(1);
  w.matrix({2, 1, {3.0f, -4.0f}}, 'D').vector({0.5f, 0.25f}, 'D').end();
  filters::nnet::Nnet net = loadNnet(w.bytes());
  ASSERT_EQ(net.size(), 1u);
  // Worked through: 2 * 3 + 0.5 = 6.5 and 2 * -4 + 0.25 = -7.75. These values survive the
  // narrowing from double to float unchanged, so the comparison can be exact.
  EXPECT_EQ(runFrames(net, {{2.0f}}), (std::vector<std::vector<float>>{{6.5f, -7.75f}}));
}

TEST(ReadNnet, SparseDuplicatesAddInMatricesAndTheLastWinsInVectors) {
  // Row 0 holds column 1 twice, which must add up to 3.5. In the bias below, index 1 comes first
  // with 10 and last with 20, with index 0 in between, so neither the order nor the repetition may
  // confuse the reader.
  const SparseMatrixData weights{2, 2, {{0, 1, 1.5f}, {0, 1, 2.0f}, {1, 0, 1.0f}}};
  const SparseVectorData bias{2, {{1, 10.0f}, {0, 3.0f}, {1, 20.0f}}};
  filters::nnet::Nnet net = loadNnet(NnetWriter().begin().sparseAffine(weights, bias).end().bytes());
  // Row 0 gives 3.5 * 2 + 3 = 10. Row 1 gives 1 * 1 + 20 = 21; it would be 31 if repeated bias
  // entries were summed.
  EXPECT_EQ(runFrames(net, {{1.0f, 2.0f}}), (std::vector<std::vector<float>>{{3.0f + 7.0f, 20.0f + 1.0f}}));
}

// Each case is a whole file whose reading must fail with the given message.
struct BadFile {
  const char* name;
  std::function<void(NnetWriter&)> body;  // written between "<Nnet> " and "</Nnet> "
  // Compared as a whole, including the trailing newline.
  std::string message;
};

TEST(ReadNnet, RefusesMalformedRecordsWithTheirMessage) {
  std::mt19937 random(11);
  // Three inputs and two cells: a correct record has 8 x 3 input weights and 8 x 2 recurrent
  // weights, four rows per cell. The cases below spoil one property of it at a time.
  const LstmWeights lstm = randomLstm(random, 3, 2, 1.0f);
  // The bodies run later, in the loop at the end. Those that capture by reference use the
  // generator and the weights above, which must outlive the list.
  const std::vector<BadFile> cases = {
      {"affine keyword",
       [](NnetWriter& w) { w.token("<AffineTransform>").integer(1).integer(1).token("<LearnRate>"); },
       "AffineTransformLayer: Unexpected data encountered.\n"},
      {"affine weight shape",
       [](NnetWriter& w) {
         // Declared 2 x 2 but stored 2 x 3. No bias follows the matrix, so the expected message
         // requires the shape to be checked before the bias is read.
         w.token("<AffineTransform>").integer(2).integer(2).token("<LearnRateCoef>").binaryFloat(1);
         w.token("<BiasLearnRateCoef>").binaryFloat(1).token("<MaxNorm>").binaryFloat(1);
         w.matrix({2, 3, std::vector<float>(6)});
       },
       "AffineTransformLayer: Unexpected dimensionalities encountered.\n"},
      {"affine bias length",
       [](NnetWriter& w) {
         w.token("<AffineTransform>").integer(2).integer(2).token("<LearnRateCoef>").binaryFloat(1);
         w.token("<BiasLearnRateCoef>").binaryFloat(1).token("<MaxNorm>").binaryFloat(1);
         // The matrix fits the declared 2 x 2; the bias has 3 values for 2 outputs.
         w.matrix({2, 2, std::vector<float>(4)}).vector({1, 2, 3});
       },
       "AffineTransformLayer: Unexpected dimensionalities encountered.\n"},
      {"negative dimension", [](NnetWriter& w) { w.token("<AffineTransform>").integer(-2).integer(2); },
       "AffineTransformLayer: Unexpected dimensionalities encountered.\n"},
      {"enormous dimension", [](NnetWriter& w) { w.token("<SparseLstmProjectedStreams>").integer(1 << 30).integer(2); },
       "SparseLstmLayer: Unexpected dimensionalities encountered.\n"},
      {"lstm cell dimension",
       [&](NnetWriter& w) {
         // The cell dimension must equal the output dimension, here 2, because the layer has no
         // projection from 4 cells down to 2 outputs.
         w.token("<LstmProjectedStreams>").integer(2).integer(3).token("<CellDim>").integer(4);
       },
       "LstmLayer: Unexpected dimensionalities encountered.\n"},
      {"lstm keyword",
       [&](NnetWriter& w) { w.token("<LstmProjectedStreams>").integer(2).integer(3).token("<CellDims>"); },
       "LstmLayer: Unexpected data encountered.\n"},
      {"lstm peephole length",
       [&](NnetWriter& w) {
         // A copy is changed because the other cases share the original. The forget peephole then
         // has 3 values for 2 cells.
         LstmWeights bad = lstm;
         bad.peepholeForget.push_back(0.0f);
         w.lstm(bad);
       },
       "LstmLayer: Unexpected dimensionalities encountered.\n"},
      {"lstm recurrent shape",
       [&](NnetWriter& w) {
         LstmWeights bad = lstm;
         // The recurrent matrix needs one column per cell, so 8 x 2; the row count is right and
         // just the column count is wrong.
         bad.recurrent = randomMatrix(random, 8, 3, 1.0f);
         w.token("<LstmProjectedStreams>").integer(2).integer(3).token("<CellDim>").integer(2);
         w.token("<ClipGradient>").binaryFloat(1).matrix(bad.input).matrix(bad.recurrent);
       },
       "LstmLayer: Unexpected dimensionalities encountered.\n"},
      {"rescale keyword", [](NnetWriter& w) { w.token("<Rescale>").integer(1).integer(1).token("<X>"); },
       "RescaleLayer: Unexpected data encountered.\n"},
      {"rescale length",
       [](NnetWriter& w) {
         w.token("<Rescale>").integer(2).integer(2).token("<LearnRateCoef>").binaryFloat(1).vector({1, 2, 3});
       },
       "RescaleLayer: Unexpected dimensionalities encountered.\n"},
      {"shift input differs",
       [](NnetWriter& w) {
         // The vector fits the output dimension 2. What is refused is the input dimension 3, since
         // a shift cannot change the number of values.
         w.token("<AddShift>").integer(2).integer(3).token("<LearnRateCoef>").binaryFloat(1).vector({1, 2});
       },
       "ShiftLayer: Unexpected dimensionalities encountered.\n"},
      {"splice negative latency", [](NnetWriter& w) { w.splice(2, {-2, -1}); },
       "SpliceLayer: The highest offset must be non-negative.\n"},
      {"splice output dimension",
       [](NnetWriter& w) { w.token("<Splice>").integer(5).integer(2).intVector({0, 1}, false); },
       "SpliceLayer: Unexpected output dimension.\n"},
      {"splice offsets unreadable", [](NnetWriter& w) { w.token("<Splice>").integer(2).integer(2).byte(3); },
       "SpliceLayer: Could not read offsets from file.\n"},
      {"splice no offsets", [](NnetWriter& w) { w.token("<Splice>").integer(0).integer(2).intVector({}, false); },
       "SpliceLayer: Could not read offsets from file.\n"},
      {"splice enormous offset", [](NnetWriter& w) { w.splice(2, {0, 2000000000}); },
       "SpliceLayer: Offsets span too many frames.\n"},
      // Each factor is allowed alone; their product would be a history of
      // 5000 frames of 100000 values (2 GB).
      {"splice enormous history", [](NnetWriter& w) { w.splice(100000, {0, 4999}); },
       "SpliceLayer: Offsets span too many frames.\n"},
      {"sparse matrix lengths",
       [](NnetWriter& w) {
         // The first pair of integers belongs to the layer and the second to the stored matrix.
         // Among the four components that follow, the third has one element where the others have
         // two.
         w.token("<SparseAffineTransform>").integer(2).integer(2).integer(2).integer(2);
         w.intVector({0, 0}).intVector({1, 2}).intVector({1}).vector({1, 2});
       },
       "Sparse matrix components do not match.\n"},
      {"sparse matrix column counts",
       [](NnetWriter& w) {
         // All four components have one element, and yet they do not describe a 2 x 2 matrix:
         // agreeing with each other in length is not enough.
         w.token("<SparseAffineTransform>").integer(2).integer(2).integer(2).integer(2);
         w.intVector({0}).intVector({1}).intVector({1}).vector({1});
       },
       "Sparse matrix components do not match.\n"},
      {"sparse row outside",
       [](NnetWriter& w) { w.sparseAffine({2, 2, {{2, 0, 1.0f}}}, {2, {}}); },
       "Sparse matrix index outside its dimensions.\n"},
      {"sparse column zero",
       [](NnetWriter& w) { w.sparseAffine({2, 2, {{0, -1, 1.0f}}}, {2, {}}); },
       "Sparse matrix index outside its dimensions.\n"},
      {"sparse vector index outside",
       [](NnetWriter& w) { w.sparseAffine({2, 2, {}}, {2, {{2, 1.0f}}}); },
       "Sparse vector index outside its size.\n"},
      {"sparse vector negative size", [](NnetWriter& w) { w.sparseAffine({2, 2, {}}, {-1, {}}); },
       "Sparse vector size out of range.\n"},
      {"sparse vector lengths",
       [](NnetWriter& w) {
         // The matrix is valid and empty, so reading gets as far as the bias, which has two
         // indices but a single value.
         w.token("<SparseAffineTransform>").integer(2).integer(2).sparseMatrix({2, 2, {}});
         w.integer(2).intVector({1, 2}).vector({1});
       },
       "Sparse vector components do not match.\n"},
      {"sparse matrix negative rows",
       [](NnetWriter& w) { w.token("<SparseAffineTransform>").integer(2).integer(2).integer(-3).integer(2); },
       "Sparse matrix dimensions out of range.\n"},
      {"sparse lstm bias size",
       [](NnetWriter& w) { w.sparseLstm({8, 3, {}}, {8, 2, {}}, {7, {}}); },
       "SparseLstmLayer: Unexpected dimensionalities encountered.\n"},
      {"matrix type byte",
       [](NnetWriter& w) {
         // Everything up to the matrix is correct, and its mark differs from a good one in the
         // type letter alone. The next case is the counterpart: a valid type letter, but the mark
         // of a matrix where a vector is due.
         w.token("<AffineTransform>").integer(1).integer(1).token("<LearnRateCoef>").binaryFloat(1);
         w.token("<BiasLearnRateCoef>").binaryFloat(1).token("<MaxNorm>").binaryFloat(1).raw("XM ");
       },
       "Unknown datatype!\n"},
      {"vector shape byte",
       [](NnetWriter& w) { w.token("<Rescale>").integer(1).integer(1).token("<LearnRateCoef>").binaryFloat(1).raw("FM "); },
       "File doesn't seem to contain a vector.\n"},
      {"integer width", [](NnetWriter& w) { w.token("<Rescale>").byte(3).raw("abc"); }, "Unknown data type.\n"},
      {"chained dimensions", [](NnetWriter& w) { w.rescale({2, 2}).rescale({3, 3, 3}); },
       "Nnet: Layer input dimension does not match the output of the layer before it.\n"},
  };
  for (const BadFile& c : cases) {
    NnetWriter w;
    w.begin();
    c.body(w);
    w.end();
    // A file that is accepted, or refused by status alone, leaves the error empty and so fails
    // here too.
    EXPECT_EQ(readBytes(w.bytes()).error, c.message) << c.name;
  }
}

TEST(ReadNnet, RefusesSparseAffineWeightsOfTheWrongShape) {
  // Declared 2 x 2, stored 3 x 2.
  NnetWriter w;
  // Neither part has entries, and the bias size agrees with the declared output. The extra row of
  // the matrix is thus the one thing that can be refused.
  w.begin().token("<SparseAffineTransform>").integer(2).integer(2).sparseMatrix({3, 2, {}}).sparseVector({2, {}});
  EXPECT_EQ(readBytes(w.end().bytes()).error, "SparseAffineTransformLayer: Unexpected dimensionalities encountered.\n");
}

// A file with one record of every kind, for the truncation and corruption
// sweeps.
std::string everyLayerKind() {
  // The fixed seed gives both sweeps the same file within one build. The dimensions must chain: 2
  // inputs spliced over three offsets give 6, shift and rescale keep 6, the first LSTM gives 3,
  // the second keeps 3, the affine layer gives 4 and the sparse one 2. No layer is an identity, so
  // all 7 survive reading.
  std::mt19937 random(12);
  const LstmWeights lstm = randomLstm(random, 6, 3, 1.0f);
  NnetWriter w;
  w.begin().splice(2, {-1, 0, 1}).shift({1, 2, 3, 4, 5, 6}).rescale({2, 2, 2, 2, 2, 2}).lstm(lstm);
  // Three cells need 12 rows in both matrices and 12 bias values. C++ leaves open which argument
  // draws from the generator first, so nothing should depend on the particular values, only on the
  // shapes.
  w.sparseLstm(sparsify(random, randomMatrix(random, 12, 3, 1.0f), 0.5),
               sparsify(random, randomMatrix(random, 12, 3, 1.0f), 0.5), {12, {{0, 1.0f}, {5, 2.0f}}});
  w.affine(randomMatrix(random, 4, 3, 1.0f), {1, 2, 3, 4});
  w.sparseAffine({2, 4, {{0, 3, 1.0f}, {1, 0, 2.0f}}}, {2, {{1, 0.5f}}});
  return w.end().bytes();
}

TEST(ReadNnet, EveryTruncationIsAStatusOrAnError) {
  const std::string whole = everyLayerKind();
  // The whole file has to load first; otherwise the failures below would prove nothing about
  // truncation.
  ASSERT_EQ(readBytes(whole).status, filters::nnet::kNnetRead);
  ASSERT_EQ(readBytes(whole).layers, 7u);
  // The loop covers each proper prefix, from the empty file to the one lacking just the last byte.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const ReadResult result = readBytes(whole.substr(0, length));
    // "</Nnet> " is the only way to success.
    ASSERT_NE(result.status, filters::nnet::kNnetRead) << length;
    // Either a positive status or an exception with a text is required. An exception with an empty
    // message would leave -1 and no error, and fail here.
    ASSERT_TRUE(result.status > 0 || !result.error.empty()) << length;
  }
}

TEST(ReadNnet, CorruptedBytesNeverReadOutOfBounds) {
  const std::string whole = everyLayerKind();
  std::mt19937 random(13);
  // The upper bound is inclusive, hence the - 1.
  std::uniform_int_distribution<std::size_t> position(0, whole.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  test::QuietRun run;  // corrupted keys are logged
  for (int trial = 0; trial < 3000; ++trial) {
    std::string bytes = whole;
    // Positions may repeat and a byte may be replaced by itself, so a trial can change fewer than
    // three bytes; a file that still loads is a legitimate outcome.
    for (int k = 0; k < 3; ++k) bytes[position(random)] = static_cast<char>(byte(random));
    std::istringstream in(bytes);
    filters::nnet::Nnet layers;
    try {
      // An empty list is left out because it has no input dimension to build frames for. The
      // outputs are not compared with anything, since corrupted weights may yield any value.
      if (filters::nnet::read_nnet(in, layers) == filters::nnet::kNnetRead && !layers.empty()) {
        // Whatever loaded must run.
        runFrames(layers, std::vector<std::vector<float>>(3, std::vector<float>(
                                                                  static_cast<std::size_t>(layers.inputDimension()), 0.5f)));
      }
    } catch (const std::runtime_error&) {
    }
  }
  // Logged keys must end up in the log and not on standard output, however badly the bytes are
  // damaged.
  EXPECT_EQ(run.standardOutput(), "");
}

struct TargetRead {
  int status;
  std::vector<std::string> names;
};

TargetRead readTargets(const std::string& bytes) {
  std::istringstream in(bytes);
  // The list starts with a stale name so that the tests can tell whether the reader clears what
  // the caller passed in, on success as well as on failure.
  TargetRead result{-1, {"stale"}};
  result.status = filters::nnet::read_target_names(in, result.names);
  return result;
}

TEST(ReadTargetNames, ReadsNamesInOrder) {
  const TargetRead read = readTargets(NnetWriter().targets({"jaw_open", "lip_corner"}).bytes());
  EXPECT_EQ(read.status, filters::nnet::kNnetRead);
  EXPECT_EQ(read.names, (std::vector<std::string>{"jaw_open", "lip_corner"}));
}

TEST(ReadTargetNames, TakesNinetyNineNamesButNotAHundred) {
  std::vector<std::string> names;
  for (int k = 0; k < 99; ++k) names.push_back("t" + std::to_string(k));
  // The names t0 to t98 are 99 in number and still accepted; the one added next makes the
  // hundredth.
  EXPECT_EQ(readTargets(NnetWriter().targets(names).bytes()).names.size(), 99u);
  names.push_back("t99");
  const TargetRead hundred = readTargets(NnetWriter().targets(names).bytes());
  EXPECT_EQ(hundred.status, filters::nnet::kNnetUnexpectedToken);
  // A refused list must come back empty, neither holding the first 99 names nor the stale one.
  EXPECT_TRUE(hundred.names.empty());
}

TEST(ReadTargetNames, StatusesOfMissingOrBrokenSections) {
  // An empty stream has a status of its own, which lets a caller tell a file without targets from
  // one with a broken section.
  EXPECT_EQ(readTargets("").status, filters::nnet::kNnetNoTargets);
  EXPECT_EQ(readTargets("<Names> a </Targets> ").status, filters::nnet::kNnetUnexpectedToken);
  // Two names were read before the end of the stream, but without the closing token they must not
  // reach the caller.
  const TargetRead unterminated = readTargets("<Targets> a b ");
  EXPECT_EQ(unterminated.status, filters::nnet::kNnetUnexpectedToken);
  EXPECT_TRUE(unterminated.names.empty());
}

TEST(ReadTargetNames, FollowsTheNetworkInTheSameStream) {
  NnetWriter w;
  scale2(w.begin()).end().targets({"x", "y", "z"});
  std::istringstream in(w.bytes());
  filters::nnet::Nnet layers;
  ASSERT_EQ(filters::nnet::read_nnet(in, layers), filters::nnet::kNnetRead);
  std::vector<std::string> names;
  // This works only if read_nnet stops right behind its closing token, leaving the stream at the
  // start of the targets.
  EXPECT_EQ(filters::nnet::read_target_names(in, names), filters::nnet::kNnetRead);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));
}

}  // namespace
}  // namespace pavilion::test
