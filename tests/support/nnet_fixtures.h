/*
 * Reads a serialized network from memory and feeds it frames one by one. loadNnet turns the bytes
 * into layers, runFrames passes frames through them in order, and randomFrames supplies input.
 */
#pragma once
// Loading networks written by NnetWriter and running frames through them.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "filters/nnet/nnet.h"
#include "filters/nnet/nnet_reader.h"
#include "support/nnet_writer.h"

namespace pavilion::test {

inline filters::nnet::Nnet loadNnet(const std::string& bytes) {
  std::istringstream in(bytes);
  filters::nnet::Nnet layers;
  // EXPECT rather than ASSERT, because gtest's fatal assertions need a void function; after a
  // failed read the layers are still returned.
  EXPECT_EQ(filters::nnet::read_nnet(in, layers), filters::nnet::kNnetRead);
  return layers;
}

// One network pass per input frame; frames without output are skipped.
inline std::vector<std::vector<float>> runFrames(filters::nnet::Nnet& layers, const std::vector<std::vector<float>>& inputs) {
  filters::nnet::ChainBuffers buffers(layers);
  std::vector<std::vector<float>> outputs;
  // Reused for every frame; push_back stores a copy, so later passes leave earlier results alone.
  std::vector<float> output(static_cast<std::size_t>(layers.outputDimension()));
  for (const std::vector<float>& input : inputs) {
    if (filters::nnet::propagate_chain(layers, input, output, buffers)) outputs.push_back(output);
  }
  return outputs;
}

inline std::vector<std::vector<float>> randomFrames(std::mt19937& random, std::size_t count, std::int32_t dimension,
                                                    float scale) {
  std::vector<std::vector<float>> frames;
  for (std::size_t k = 0; k < count; ++k) frames.push_back(randomVector(random, dimension, scale));
  return frames;
}

}  // namespace pavilion::test
