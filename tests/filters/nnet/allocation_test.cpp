// A network pass allocates nothing: every buffer is sized at load.
// Counts calls of malloc (which operator new and Eigen both use) while frames
// run.

#include <gtest/gtest.h>

#include <random>

#include "support/nnet_fixtures.h"
#include "support/malloc_counter.h"
#include "support/nnet_writer.h"

namespace pavilion::test {
namespace {

// Buffers, inputs and output are all created before counting starts, so only the propagate calls
// are measured. Anything added inside the counted lambda would be charged to the network.
long allocationsWhileRunning(filters::nnet::Nnet& layers, int frames) {
  filters::nnet::ChainBuffers buffers(layers);
  std::mt19937 random(31);
  const auto inputs = randomFrames(random, static_cast<std::size_t>(frames), layers.inputDimension(), 1.0f);
  std::vector<float> output(static_cast<std::size_t>(layers.outputDimension()));
  return countMallocs([&] {
    for (const auto& input : inputs) filters::nnet::propagate_chain(layers, input, output, buffers);
  });
}

TEST(Allocation, NetworkPassesAllocateNothing) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  std::mt19937 random(32);
  const std::vector<int> splice{-2, -1, 0, 1, 2};
  // The sizes chain as 65 spliced inputs, 24 and 24 LSTM outputs, then 10 affine outputs, which
  // rescale and shift keep at 10.
  const DenseMatrix affine = randomMatrix(random, 10, 24, 1.0f);
  const std::vector<float> bias = randomVector(random, 10, 1.0f);
  const LstmWeights first = randomLstm(random, 65, 24, 0.3f);
  const LstmWeights second = randomLstm(random, 24, 24, 0.3f);

  filters::nnet::Nnet dense = loadNnet(NnetWriter().begin().splice(13, splice).lstm(first).lstm(second).affine(affine, bias)
                            .rescale(std::vector<float>(10, 2.0f)).shift(std::vector<float>(10, 1.0f)).end().bytes());
  EXPECT_EQ(allocationsWhileRunning(dense, 100), 0);

  // The chain is built again from sparse layers with the same dimensions, because a count of zero
  // for the dense layers says nothing about the sparse ones.
  NnetWriter sparse;
  sparse.begin().splice(13, splice);
  sparse.sparseLstm(sparsify(random, first.input, 0.1), sparsify(random, first.recurrent, 0.1), sparsify(first.bias));
  sparse.sparseLstm(sparsify(random, second.input, 0.1), sparsify(random, second.recurrent, 0.1),
                    sparsify(second.bias));
  sparse.sparseAffine(sparsify(random, affine, 0.1), sparsify(bias)).end();
  filters::nnet::Nnet sparseNet = loadNnet(sparse.bytes());
  EXPECT_EQ(allocationsWhileRunning(sparseNet, 100), 0);
}

// Guards the test above: a counter that never counted would also report zero there.
TEST(Allocation, TheCounterSeesAllocations) {
  if (!kCountsMalloc) GTEST_SKIP() << "malloc cannot be counted under AddressSanitizer";
  std::vector<float>* kept = nullptr;
  // At least two calls are due, one for the vector object and one for its 1000 floats. The pointer
  // is kept outside the lambda, so the memory is released only after counting ends.
  EXPECT_GE(countMallocs([&] { kept = new std::vector<float>(1000); }), 2);
  delete kept;
}

}  // namespace
}  // namespace pavilion::test
