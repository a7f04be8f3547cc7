#pragma once
// One stage of a network: turns one input frame into one output frame.

#include <cstdint>
#include <span>
#include <string>

namespace pavilion::filters::nnet {

template <typename T>
class Layer {
 public:
  Layer(std::int32_t input_dimension, std::int32_t output_dimension)
      : input_dimension_(input_dimension), output_dimension_(output_dimension) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  virtual ~Layer() = default;

  // Computes one output frame (output_dimension() values) from one input
  // frame (input_dimension() values). False when the layer has no output for
  // this frame yet.
  virtual bool propagate(std::span<const T> input, std::span<T> output) = 0;
  // The kind of layer ("affine_transform", "lstm", "rescale", ...).
  virtual std::string type_name() const = 0;
  // Clears per-utterance state.
  virtual void reset() {}
  // True when the layer passes its input through unchanged, so that a loaded
  // network can leave it out.
  virtual bool is_identity() const { return input_dimension_ == output_dimension_; }

  std::int32_t input_dimension() const { return input_dimension_; }
  std::int32_t output_dimension() const { return output_dimension_; }

 private:
  std::int32_t input_dimension_;
  std::int32_t output_dimension_;
};

}  // namespace pavilion::filters::nnet
