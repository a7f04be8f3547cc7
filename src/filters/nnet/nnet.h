#pragma once
// A network: an ordered list of layers run one after the other on each
// frame, and the work buffers that carry a frame through them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "filters/nnet/layer.h"

namespace pavilion::filters::nnet {

class Nnet {
 public:
  using LayerPtr = std::unique_ptr<Layer<float>>;

  void append(LayerPtr layer) { layers_.push_back(std::move(layer)); }
  // Keeps the first `count` layers.
  void truncate(std::size_t count);

  std::size_t size() const { return layers_.size(); }
  bool empty() const { return layers_.empty(); }
  Layer<float>& operator[](std::size_t index) { return *layers_[index]; }
  const Layer<float>& operator[](std::size_t index) const { return *layers_[index]; }
  const Layer<float>& back() const { return *layers_.back(); }

  // Calls reset on every layer, in order.
  void reset();

  // The first layer's input and the last layer's output dimension (0 for an
  // empty network); the largest input or output dimension of any layer.
  std::int32_t inputDimension() const;
  std::int32_t outputDimension() const;
  std::int32_t maxDimension() const;

 private:
  std::vector<LayerPtr> layers_;
};

// The two frames a chain pass alternates between; sized once for a network.
struct ChainBuffers {
  ChainBuffers() = default;
  explicit ChainBuffers(const Nnet& layers) { resizeFor(layers); }
  void resizeFor(const Nnet& layers);

  std::vector<float> a;
  std::vector<float> b;
};

// Where a chain pass also copies the output of one layer.
struct ChainTap {
  std::int64_t layerIndex = -1;  // -1: nowhere
  std::span<float> into;          // the tapped layer's output dimension
};

// Runs one input frame (the first layer's input dimension) through every
// layer in order and writes the last layer's output. False, with `output`
// untouched, when a layer has no output for this frame yet. Allocates
// nothing; throws std::invalid_argument when a frame or the buffers do not
// fit the network.
bool propagate_chain(Nnet& layers, std::span<const float> input, std::span<float> output,
                     ChainBuffers& buffers, const ChainTap& tap = {});

}  // namespace pavilion::filters::nnet
