#pragma once

#include <vector>

namespace pavilion::filters::dsp {

// One stage of the feature computation: turns an array of doubles into
// another. Stages are stateless between calls; the output is resized by the
// stage. Errors are raised as std::runtime_error.
class FeatProcessor {
 public:
  virtual ~FeatProcessor() = default;

  // Returns true when the output was produced.
  virtual bool process(const std::vector<double>& input, std::vector<double>& output) = 0;

  // Number of values process() writes.
  virtual int outputLength() const = 0;
};

}  // namespace pavilion::filters::dsp
