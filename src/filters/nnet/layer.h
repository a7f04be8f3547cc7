#pragma once
// One stage of a network: turns one input frame into one output frame.

#include <cstdint>
#include <span>
#include <string>

namespace pavilion::filters::nnet {

template <typename T>
class Layer {
 public:
  Layer(std::int32_t inputDimension, std::int32_t outputDimension)
      : inputDimension_(inputDimension), outputDimension_(outputDimension) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  virtual ~Layer() = default;

  // Computes one output frame (outputDimension() values) from one input
  // frame (inputDimension() values). False when the layer has no output for
  // this frame yet.
  virtual bool propagate(std::span<const T> input, std::span<T> output) = 0;
  // The kind of layer ("affine_transform", "lstm", "rescale", ...).
  virtual std::string type_name() const = 0;
  // Clears per-utterance state.
  virtual void reset() {}
  // True when the layer passes its input through unchanged, so that a loaded
  // network can leave it out.
  virtual bool is_identity() const { return inputDimension_ == outputDimension_; }

  std::int32_t inputDimension() const { return inputDimension_; }
  std::int32_t outputDimension() const { return outputDimension_; }

 private:
  std::int32_t inputDimension_;
  std::int32_t outputDimension_;
};

}  // namespace pavilion::filters::nnet
