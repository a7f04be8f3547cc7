/*
 * Computes expected network outputs one scalar at a time and compares them with actual ones.
 * referenceSplice and referenceAffine depend only on their arguments, while ReferenceLstm carries
 * cell and output values from one step to the next. Frames must therefore go through step in time
 * order, and each new sequence needs a new object.
 */
#pragma once
// Plain-loop reference implementations of the network equations, written
// independently of the layers they check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/nnet_writer.h"

namespace pavilion::test {

// Works in double because exp(-z) overflows a float near z = -89, while a double still gives a
// tiny result there.
inline float logistic(float z) { return static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(z)))); }

// A textbook LSTM cell with peepholes (zero peepholes: the plain cell).
class ReferenceLstm {
 public:
  explicit ReferenceLstm(LstmWeights weights, bool peepholes = true)
      : w_(std::move(weights)),
        n_(w_.recurrent.columns),
        peepholes_(peepholes),
        c_(static_cast<std::size_t>(n_)),
        h_(static_cast<std::size_t>(n_)) {}

  std::vector<float> step(const std::vector<float>& x) {
    std::vector<float> pre(4 * static_cast<std::size_t>(n_));
    // All gate inputs are summed before h_ changes, so each row sees the previous step's outputs.
    for (std::int32_t row = 0; row < 4 * n_; ++row) {
      float fromInput = 0.0f;
      for (std::int32_t j = 0; j < w_.input.columns; ++j) fromInput += w_.input.at(row, j) * x[j];
      float fromOutput = 0.0f;
      for (std::int32_t j = 0; j < n_; ++j) fromOutput += w_.recurrent.at(row, j) * h_[j];
      pre[row] = fromInput + w_.bias[row] + fromOutput;
    }
    for (std::int32_t k = 0; k < n_; ++k) {
      const float peepI = peepholes_ ? w_.peepholeInput[k] * c_[k] : 0.0f;
      const float peepF = peepholes_ ? w_.peepholeForget[k] * c_[k] : 0.0f;
      const float inputGate = logistic(pre[n_ + k] + peepI);
      const float forgetGate = logistic(pre[2 * n_ + k] + peepF);
      const float candidate = std::tanh(pre[k]);
      // The input and forget gates have used the old cell value; the output gate's peephole uses
      // the new one. With zero weights and bias, each gate is 0.5 and the candidate 0, so a cell
      // at 1 becomes 0.5 and outputs 0.5 * tanh(0.5), about 0.23.
      c_[k] = forgetGate * c_[k] + inputGate * candidate;
      const float peepO = peepholes_ ? w_.peepholeOutput[k] * c_[k] : 0.0f;
      const float outputGate = logistic(pre[3 * n_ + k] + peepO);
      h_[k] = outputGate * std::tanh(c_[k]);
    }
    return h_;
  }

 private:
  LstmWeights w_;
  std::int32_t n_;
  bool peepholes_;
  std::vector<float> c_;
  std::vector<float> h_;
};

inline void expectNear(const std::vector<std::vector<float>>& actual, const std::vector<std::vector<float>>& expected,
                float tolerance) {
  // Size checks are fatal so that the indexing below stays in range; a failure leaves this
  // function, not the calling test.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t t = 0; t < actual.size(); ++t) {
    ASSERT_EQ(actual[t].size(), expected[t].size());
    for (std::size_t k = 0; k < actual[t].size(); ++k) {
      ASSERT_NEAR(actual[t][k], expected[t][k], tolerance) << "frame " << t << " value " << k;
    }
  }
}

inline std::vector<float> referenceAffine(const DenseMatrix& w, const std::vector<float>& b,
                                          const std::vector<float>& x) {
  std::vector<float> y(static_cast<std::size_t>(w.rows));
  for (std::int32_t i = 0; i < w.rows; ++i) {
    y[i] = b[i];
    for (std::int32_t j = 0; j < w.columns; ++j) y[i] += w.at(i, j) * x[j];
  }
  return y;
}

// Frames joined around time t for a splice of latency L (the largest
// offset): output t (from input t + L on) holds the input frames t + o,
// the frames before the first reading as the first.
inline std::vector<std::vector<float>> referenceSplice(const std::vector<std::vector<float>>& inputs,
                                                       const std::vector<int>& offsets) {
  int latency = 0;
  for (int o : offsets) latency = std::max(latency, o);
  std::vector<std::vector<float>> outputs;
  // With 5 inputs and offsets {-1, 0, 2} the latency is 2, so t runs from 0 to 2 and the first
  // output joins frames 0, 0 and 2.
  for (int t = 0; t + latency < static_cast<int>(inputs.size()); ++t) {
    std::vector<float> joined;
    for (int o : offsets) {
      const auto& frame = inputs[static_cast<std::size_t>(std::max(0, t + o))];
      joined.insert(joined.end(), frame.begin(), frame.end());
    }
    outputs.push_back(joined);
  }
  return outputs;
}

}  // namespace pavilion::test
