// Nanoseconds per frame of a representative motion network: 13 cepstral
// coefficients, splice -2..2 (65 values), two LSTM layers of 256 cells and an
// affine layer to 60 targets; dense, and sparse at 10% density.

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>

#include "filters/nnet/nnet.h"
#include "filters/nnet/nnet_reader.h"
#include "support/nnet_writer.h"

namespace {

using namespace pavilion;
using namespace pavilion::test;

// Draws random weights, writes them as a network into a byte string, loads that with read_nnet and
// times propagate_chain on the result. The dense and sparse cases share the builder and the loop,
// and a flag picks the kind of layers written. Fixed seeds, 41 for the weights and 42 for the
// inputs, keep the data the same between runs.
constexpr int kCoefficients = 13;
constexpr int kCells = 256;
constexpr int kTargets = 60;
const std::vector<std::int32_t> kSplice{-2, -1, 0, 1, 2};

std::string motionNetwork(bool sparse) {
  std::mt19937 random(41);
  // Input width of the first LSTM, 13 * 5 = 65; it has to match what the splice layer puts out.
  const int spliced = kCoefficients * static_cast<int>(kSplice.size());
  // The dense weights are drawn before the flag is looked at, so both variants start from the same
  // values.
  const LstmWeights first = randomLstm(random, spliced, kCells, 0.1f);
  const LstmWeights second = randomLstm(random, kCells, kCells, 0.1f);
  const DenseMatrix affine = randomMatrix(random, kTargets, kCells, 0.1f);
  const std::vector<float> bias = randomVector(random, kTargets, 0.1f);
  NnetWriter w;
  w.begin().splice(kCoefficients, kSplice);
  if (sparse) {
    // Applies to the weight matrices; the bias vectors are converted without a density.
    constexpr double kDensity = 0.1;
    w.sparseLstm(sparsify(random, first.input, kDensity), sparsify(random, first.recurrent, kDensity),
                 sparsify(first.bias));
    w.sparseLstm(sparsify(random, second.input, kDensity), sparsify(random, second.recurrent, kDensity),
                 sparsify(second.bias));
    w.sparseAffine(sparsify(random, affine, kDensity), sparsify(bias));
  } else {
    w.lstm(first).lstm(second).affine(affine, bias);
  }
  return w.end().bytes();
}

void runMotionNetwork(benchmark::State& state, bool sparse) {
  std::istringstream in(motionNetwork(sparse));
  filters::nnet::Nnet layers;
  if (filters::nnet::read_nnet(in, layers) != filters::nnet::kNnetRead) {
    state.SkipWithError("network did not load");
    return;
  }
  // Made from the loaded layers, hence after reading, and reused by every call.
  filters::nnet::ChainBuffers buffers(layers);
  std::mt19937 random(42);
  std::vector<std::vector<float>> inputs;
  for (int k = 0; k < 64; ++k) inputs.push_back(randomVector(random, kCoefficients, 1.0f));
  std::vector<float> output(kTargets);
  std::size_t frame = 0;
  for (auto _ : state) {
    // The index wraps over the 64 prepared inputs, so drawing random numbers is not timed.
    benchmark::DoNotOptimize(filters::nnet::propagate_chain(layers, inputs[frame++ % inputs.size()], output, buffers));
    // Makes the compiler treat the written output as used.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());  // one frame per iteration
}

void bmMotionNetworkDense(benchmark::State& state) { runMotionNetwork(state, false); }
void bmMotionNetworkSparse10(benchmark::State& state) { runMotionNetwork(state, true); }

BENCHMARK(bmMotionNetworkDense);
BENCHMARK(bmMotionNetworkSparse10);

}  // namespace
