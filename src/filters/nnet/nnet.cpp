#include "filters/nnet/nnet.h"

#include <algorithm>
#include <stdexcept>

namespace pavilion::filters::nnet {

void Nnet::truncate(std::size_t count) {
  if (count < layers_.size()) layers_.resize(count);
}

void Nnet::reset() {
  for (const LayerPtr& layer : layers_) layer->reset();
}

std::int32_t Nnet::input_dimension() const { return layers_.empty() ? 0 : layers_.front()->input_dimension(); }

std::int32_t Nnet::output_dimension() const { return layers_.empty() ? 0 : layers_.back()->output_dimension(); }

std::int32_t Nnet::max_dimension() const {
  std::int32_t largest = 0;
  for (const LayerPtr& layer : layers_) {
    largest = std::max({largest, layer->input_dimension(), layer->output_dimension()});
  }
  return largest;
}

void ChainBuffers::resize_for(const Nnet& layers) {
  const auto size = static_cast<std::size_t>(layers.max_dimension());
  a.assign(size, 0.0f);
  b.assign(size, 0.0f);
}

bool propagate_chain(Nnet& layers, std::span<const float> input, std::span<float> output,
                     ChainBuffers& buffers, const ChainTap& tap) {
  const auto largest = static_cast<std::size_t>(layers.max_dimension());
  if (input.size() != static_cast<std::size_t>(layers.input_dimension()) ||
      output.size() != static_cast<std::size_t>(layers.empty() ? input.size() : layers.output_dimension()) ||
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
    const auto in_size = static_cast<std::size_t>(layer.input_dimension());
    const auto out_size = static_cast<std::size_t>(layer.output_dimension());
    if (!layer.propagate({a, in_size}, {b, out_size})) return false;
    std::swap(a, b);
    if (static_cast<std::int64_t>(index) == tap.layer_index) {
      std::copy_n(a, std::min(out_size, tap.into.size()), tap.into.begin());
    }
  }
  std::copy_n(a, output.size(), output.begin());
  return true;
}

}  // namespace pavilion::filters::nnet
