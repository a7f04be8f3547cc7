#pragma once
// Pins created on demand and named by their index ("output_3", "input_0"):
// the splitter's outputs and the muxer's inputs.

#include <cstddef>
#include <memory>
#include <string>

#include "engine/filter.h"
#include "engine/pin.h"

namespace pavilion::filters {

// The most numbered pins one filter creates; asking for more yields no pin.
inline constexpr std::size_t kMaxNumberedPins = 1024;

// The index a numbered pin's name asks for: the text after the first "_"
// (the whole name when there is none), read as a signed decimal integer
// (leading white space skipped, reading stops at the first non-digit).
// Throws std::invalid_argument "invalid stoi argument" when the text has no
// leading number and std::out_of_range "stoi argument out of range" when the
// number does not fit an int.
int numberedPinIndex(const std::string& name);

// Numbered pins of one direction of a filter, created up to the index asked
// for, each flexible and named prefix + index.
class NumberedPins {
 public:
  NumberedPins(engine::Filter& filter, std::string prefix, engine::Pin::Direction direction)
      : filter_(filter), prefix_(std::move(prefix)), direction_(direction) {}

  // Pin `index`, creating it and every missing one before it; empty beyond
  // kMaxNumberedPins.
  std::weak_ptr<engine::Pin> at(std::size_t index);
  // The pin a name asks for; empty for a negative index. Throws as
  // numberedPinIndex does.
  std::weak_ptr<engine::Pin> named(const std::string& name);

 private:
  const std::vector<engine::PinPtr>& pins() const;

  engine::Filter& filter_;
  std::string prefix_;
  engine::Pin::Direction direction_;
};

}  // namespace pavilion::filters
