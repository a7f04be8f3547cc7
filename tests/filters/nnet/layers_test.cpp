// Per-frame arithmetic of the layers, checked against plain-loop reference
// implementations of the same equations.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "filters/nnet/lstm_layer.h"
#include "filters/nnet/splice_layer.h"
#include "filters/nnet/stable_sigmoid.h"
#include "support/nnet_fixtures.h"
#include "support/reference_lstm.h"
#include "support/nnet_writer.h"

namespace pavilion::test {
namespace {

// At 1e4 a float exp overflows, so a form such as exp(z) / (1 + exp(z)) would give inf / inf, a
// NaN. The exact comparisons hold the function to its limits 0 and 1 there and at both infinities.
TEST(StableSigmoid, MatchesLogisticAndStaysFiniteAtExtremes) {
  for (float z : {-30.0f, -2.5f, -1e-3f, 0.0f, 1e-3f, 0.7f, 12.0f}) EXPECT_FLOAT_EQ(filters::nnet::stableSigmoid(z), logistic(z));
  EXPECT_EQ(filters::nnet::stableSigmoid(-1e4f), 0.0f);
  EXPECT_EQ(filters::nnet::stableSigmoid(1e4f), 1.0f);
  EXPECT_EQ(filters::nnet::stableSigmoid(-INFINITY), 0.0f);
  EXPECT_EQ(filters::nnet::stableSigmoid(INFINITY), 1.0f);
}

TEST(AffineTransformLayer, ComputesWeightsTimesInputPlusBias) {
  std::mt19937 random(1);
  // The 7 rows are outputs and the 5 columns inputs, so the bias has 7 values and each frame 5.
  const DenseMatrix w = randomMatrix(random, 7, 5, 1.0f);
  const std::vector<float> b = randomVector(random, 7, 1.0f);
  filters::nnet::Nnet net = loadNnet(NnetWriter().begin().affine(w, b).end().bytes());
  const auto inputs = randomFrames(random, 3, 5, 2.0f);
  std::vector<std::vector<float>> expected;
  for (const auto& x : inputs) expected.push_back(referenceAffine(w, b, x));
  expectNear(runFrames(net, inputs), expected, 1e-5f);
}

TEST(SparseAffineTransformLayer, MatchesTheDenseLayerWithTheSameEntries) {
  std::mt19937 random(2);
  const SparseMatrixData sparse = sparsify(random, randomMatrix(random, 9, 6, 1.0f), 0.3);
  DenseMatrix dense{9, 6, std::vector<float>(54, 0.0f)};
  // Positions without an entry stay zero. Assignment keeps the last value of a repeated position
  // while the sparse reader adds them up, so the comparison relies on each position occurring
  // once.
  for (const SparseEntry& e : sparse.entries) dense.at(e.row, e.column) = e.value;
  std::vector<float> bias(9, 0.0f);
  bias[2] = 0.5f;
  bias[8] = -1.25f;
  filters::nnet::Nnet sparseNet = loadNnet(NnetWriter().begin().sparseAffine(sparse, sparsify(bias)).end().bytes());
  filters::nnet::Nnet denseNet = loadNnet(NnetWriter().begin().affine(dense, bias).end().bytes());
  const auto inputs = randomFrames(random, 5, 6, 1.0f);
  expectNear(runFrames(sparseNet, inputs), runFrames(denseNet, inputs), 1e-6f);
}

TEST(ElementwiseLayers, RescaleMultipliesAndShiftAdds) {
  filters::nnet::Nnet net = loadNnet(NnetWriter().begin().rescale({2.0f, -1.0f, 0.5f}).shift({1.0f, 0.0f, -3.0f}).end().bytes());
  // Worked through: 1 * 2 + 1 = 3, 2 * -1 + 0 = -2 and 4 * 0.5 - 3 = -1. These values are exact in
  // a float, which is why the tolerance can be zero.
  expectNear(runFrames(net, {{1.0f, 2.0f, 4.0f}}), {{3.0f, -2.0f, -1.0f}}, 0.0f);
}

TEST(LstmLayer, FollowsTheLstmEquationsOverManyFrames) {
  for (bool peepholes : {false, true}) {
    std::mt19937 random(peepholes ? 3 : 4);
    LstmWeights weights = randomLstm(random, 6, 8, 0.6f);
    if (!peepholes) {
      // The record carries peephole vectors in both rounds; filling them with zeros makes their
      // terms vanish from the equations.
      for (auto* p : {&weights.peepholeInput, &weights.peepholeForget, &weights.peepholeOutput}) {
        std::fill(p->begin(), p->end(), 0.0f);
      }
    }
    filters::nnet::Nnet net = loadNnet(NnetWriter().begin().lstm(weights).end().bytes());
    ReferenceLstm reference(weights);
    const auto inputs = randomFrames(random, 300, 6, 1.5f);
    std::vector<std::vector<float>> expected;
    // The reference keeps state between steps, so the frames must pass through it once each, in
    // the order the network gets them.
    for (const auto& x : inputs) expected.push_back(reference.step(x));
    SCOPED_TRACE(peepholes ? "with peepholes" : "without peepholes");
    expectNear(runFrames(net, inputs), expected, 2e-5f);
  }
}

TEST(LstmLayer, StaysFiniteWithSaturatingGates) {
  std::mt19937 random(5);
  // Weights and inputs on this scale can push the gate sums far past 88, roughly where exp
  // overflows a float.
  const LstmWeights weights = randomLstm(random, 3, 4, 200.0f);
  filters::nnet::Nnet net = loadNnet(NnetWriter().begin().lstm(weights).end().bytes());
  ReferenceLstm reference(weights);
  const auto inputs = randomFrames(random, 50, 3, 10.0f);
  std::vector<std::vector<float>> expected;
  for (const auto& x : inputs) expected.push_back(reference.step(x));
  const auto outputs = runFrames(net, inputs);
  for (const auto& frame : outputs) {
    // Finiteness is checked before closeness, so a NaN or infinity is reported as such and not as
    // a mere mismatch.
    for (float v : frame) ASSERT_TRUE(std::isfinite(v));
  }
  expectNear(outputs, expected, 1e-4f);
}

TEST(SparseLstmLayer, FollowsTheLstmEquationsWithoutPeepholes) {
  std::mt19937 random(6);
  LstmWeights weights = randomLstm(random, 5, 7, 0.7f);
  // Both sparse copies must be taken before the dense weights are zeroed below, because those
  // weights are their source.
  const SparseMatrixData input = sparsify(random, weights.input, 0.4);
  const SparseMatrixData recurrent = sparsify(random, weights.recurrent, 0.4);
  // The reference sees the same weights: zero where the sparse form has none.
  weights.input.values.assign(weights.input.values.size(), 0.0f);
  weights.recurrent.values.assign(weights.recurrent.values.size(), 0.0f);
  for (const SparseEntry& e : input.entries) weights.input.at(e.row, e.column) = e.value;
  for (const SparseEntry& e : recurrent.entries) weights.recurrent.at(e.row, e.column) = e.value;
  // Seven cells with four rows each give 28 bias values; zeroing 0, 3, ... 27 makes the bias
  // sparse too. It has to happen before the record and the reference are built, so that both see
  // the same values.
  for (std::size_t k = 0; k < weights.bias.size(); k += 3) weights.bias[k] = 0.0f;
  filters::nnet::Nnet net = loadNnet(NnetWriter().begin().sparseLstm(input, recurrent, sparsify(weights.bias)).end().bytes());
  // The weights still hold random peepholes, which the sparse record does not take, so the
  // reference has to run without them.
  ReferenceLstm reference(weights, false);
  const auto inputs = randomFrames(random, 300, 5, 1.5f);
  std::vector<std::vector<float>> expected;
  for (const auto& x : inputs) expected.push_back(reference.step(x));
  expectNear(runFrames(net, inputs), expected, 2e-5f);
}

TEST(LstmLayer, ResetReproducesTheSameOutputs) {
  std::mt19937 random(7);
  const LstmWeights weights = randomLstm(random, 4, 6, 0.8f);
  filters::nnet::Nnet lstm = loadNnet(NnetWriter().begin().lstm(weights).end().bytes());
  const auto inputs = randomFrames(random, 40, 4, 1.0f);
  const auto first = runFrames(lstm, inputs);
  const auto carried = runFrames(lstm, inputs);
  // Without this check the last comparison would also pass for a layer that keeps no state at all.
  EXPECT_NE(first, carried) << "state must carry over from frame to frame";
  lstm.reset();
  // Equality is exact: the same operations from the same starting state must give the same bits.
  EXPECT_EQ(runFrames(lstm, inputs), first);
}

TEST(SpliceLayer, DelaysByTheLargestOffsetAndRepeatsTheFirstFrame) {
  filters::nnet::SpliceLayer splice(13, {-2, -1, 0, 1, 2});
  ASSERT_EQ(splice.outputDimension(), 65);
  std::vector<float> output(65, -1.0f);
  auto frame = [](float value) { return std::vector<float>(13, value); };
  EXPECT_FALSE(splice.propagate(frame(1), output));
  EXPECT_FALSE(splice.propagate(frame(2), output));
  ASSERT_TRUE(splice.propagate(frame(3), output));
  // The third call completes the output for frame 1. Offsets -2 and -1 fall before the start and
  // take frame 1 again, offset 0 is frame 1 itself, and offsets 1 and 2 are frames 2 and 3.
  const float expectedBlocks[] = {1, 1, 1, 2, 3};
  for (int block = 0; block < 5; ++block) {
    for (int k = 0; k < 13; ++k) ASSERT_EQ(output[block * 13 + k], expectedBlocks[block]) << block;
  }
  // The centre moves to frame 2, so the blocks become 1, 1, 2, 3, 4; only the block of offset -2
  // still reaches before the start.
  ASSERT_TRUE(splice.propagate(frame(4), output));
  EXPECT_EQ(output[0], 1);
  EXPECT_EQ(output[13], 1);
  EXPECT_EQ(output[26], 2);
  EXPECT_EQ(output[64], 4);

  // After a reset frame 7 counts as the first one: two calls are swallowed again and the padding
  // is 7, not a leftover of frames 1 to 4.
  splice.reset();
  EXPECT_FALSE(splice.propagate(frame(7), output));
  EXPECT_FALSE(splice.propagate(frame(8), output));
  ASSERT_TRUE(splice.propagate(frame(9), output));
  EXPECT_EQ(output[0], 7);
  EXPECT_EQ(output[64], 9);
}

TEST(SpliceLayer, KeepsOffsetOrderAndLooksBackOnlyWithoutLatency) {
  filters::nnet::SpliceLayer splice(2, {0, -3});
  std::vector<float> output(4);
  // The largest offset is 0, so each call yields output at once, even while offset -3 still points
  // before the first frame.
  for (float t = 1; t <= 5; ++t) ASSERT_TRUE(splice.propagate(std::vector<float>{t, -t}, output));
  // At t = 5 offset 0 gives (5, -5) and offset -3 gives frame 2, in the order the offsets were
  // listed and not sorted.
  EXPECT_EQ(output, (std::vector<float>{5, -5, 2, -2}));
}

TEST(Chain, TapsAnIntermediateLayerAndStopsAtASplice) {
  std::mt19937 random(8);
  const DenseMatrix w = randomMatrix(random, 3, 4, 1.0f);
  filters::nnet::Nnet net = loadNnet(NnetWriter().begin().splice(2, {0, 1}).affine(w, {0, 0, 0}).rescale({2, 2, 2}).end().bytes());
  // The tap below addresses the affine layer by index 1, which holds only if the reader removed
  // none of the three layers.
  ASSERT_EQ(net.size(), 3u);
  filters::nnet::ChainBuffers buffers(net);
  std::vector<float> tapped(3), output(3);
  const filters::nnet::ChainTap tap{1, tapped};
  // Offset 1 needs the next frame, so the splice has nothing to pass on yet and the chain reports
  // false.
  EXPECT_FALSE(filters::nnet::propagate_chain(net, std::vector<float>{1, 2}, output, buffers, tap));
  ASSERT_TRUE(filters::nnet::propagate_chain(net, std::vector<float>{3, 4}, output, buffers, tap));
  for (int i = 0; i < 3; ++i) {
    // The spliced input is frame (1, 2) followed by frame (3, 4), hence the factors 1 to 4. The
    // tap sees this sum before the rescale doubles it.
    const float expected = w.at(i, 0) * 1 + w.at(i, 1) * 2 + w.at(i, 2) * 3 + w.at(i, 3) * 4;
    EXPECT_NEAR(tapped[i], expected, 1e-5f);
    EXPECT_FLOAT_EQ(output[i], 2 * tapped[i]);
  }
  // The first layer takes 2 values per frame, so a frame of 3 must be refused by an exception and
  // not cut to size.
  EXPECT_THROW(filters::nnet::propagate_chain(net, std::vector<float>{1, 2, 3}, output, buffers), std::invalid_argument);
}

}  // namespace
}  // namespace pavilion::test
