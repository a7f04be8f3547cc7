/*
 * Runs frames through an ordered chain of layers, alternating between two work buffers. The
 * buffers must be sized for the network beforehand, each as long as its largest layer dimension,
 * which is why a pass needs no allocation. Layers keep their own state, so frames must be passed
 * in time order and reset() called between independent sequences.
 */
#include "filters/nnet/nnet.h"

#include <algorithm>
#include <stdexcept>

namespace pavilion::filters::nnet {

void Nnet::truncate(std::size_t count) {
  // Without the guard, a larger count would make resize append null layers.
  if (count < layers_.size()) layers_.resize(count);
}

void Nnet::reset() {
  for (const LayerPtr& layer : layers_) layer->reset();
}

std::int32_t Nnet::inputDimension() const { return layers_.empty() ? 0 : layers_.front()->inputDimension(); }

std::int32_t Nnet::outputDimension() const { return layers_.empty() ? 0 : layers_.back()->outputDimension(); }

std::int32_t Nnet::maxDimension() const {
  std::int32_t largest = 0;
  for (const LayerPtr& layer : layers_) {
    largest = std::max({largest, layer->inputDimension(), layer->outputDimension()});
  }
  return largest;
}

void ChainBuffers::resizeFor(const Nnet& layers) {
  const auto size = static_cast<std::size_t>(layers.maxDimension());
  // For layers 3 to 5 and 5 to 2, both buffers get 5 values.
  a.assign(size, 0.0f);
  b.assign(size, 0.0f);
}

bool propagate_chain(Nnet& layers, std::span<const float> input, std::span<float> output,
                     ChainBuffers& buffers, const ChainTap& tap) {
  const auto largest = static_cast<std::size_t>(layers.maxDimension());
  if (input.size() != static_cast<std::size_t>(layers.inputDimension()) ||
      output.size() != static_cast<std::size_t>(layers.empty() ? input.size() : layers.outputDimension()) ||
      buffers.a.size() < largest || buffers.b.size() < largest) {
    throw std::invalid_argument("propagate_chain: frame or buffer size does not fit the network.\n");
  }
  if (layers.empty()) {
    std::copy(input.begin(), input.end(), output.begin());
    return true;
  }
  float* a = buffers.a.data();
  float* b = buffers.b.data();
  std::copy(input.begin(), input.end(), a);
  for (std::size_t index = 0; index < layers.size(); ++index) {
    Layer<float>& layer = layers[index];
    const auto inSize = static_cast<std::size_t>(layer.inputDimension());
    const auto outSize = static_cast<std::size_t>(layer.outputDimension());
    // Layers before this one have already advanced their state for the frame; those after it do
    // not see it.
    if (!layer.propagate({a, inSize}, {b, outSize})) return false;
    std::swap(a, b);
    // After the swap, a holds this layer's output. The default index of -1 matches no layer.
    if (static_cast<std::int64_t>(index) == tap.layerIndex) {
      std::copy_n(a, std::min(outSize, tap.into.size()), tap.into.begin());
    }
  }
  std::copy_n(a, output.size(), output.begin());
  return true;
}

}  // namespace pavilion::filters::nnet
