/*
 * Maps pin names to indices and grows a filter's pin list on demand. named parses the index and
 * passes it to at, which fills any gap so that a pin's number equals its position.
 */
#include "filters/numbered_pins.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace pavilion::filters {

int numberedPinIndex(const std::string& name) {
  const std::size_t underscore = name.find('_');
  const std::string number = underscore == std::string::npos ? name : name.substr(underscore + 1);
  const char* begin = number.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would be
  // mistaken for a new one.
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin) throw std::invalid_argument("invalid stoi argument");
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) throw std::out_of_range("stoi argument out of range");
  return static_cast<int>(value);
}

const std::vector<engine::PinPtr>& NumberedPins::pins() const {
  return direction_ == engine::Pin::Input ? filter_.inputs() : filter_.outputs();
}

std::weak_ptr<engine::Pin> NumberedPins::at(std::size_t index) {
  if (index >= kMaxNumberedPins) return {};
  // Each added pin raises the size, which also names the next: with one pin present, index 3 adds
  // numbers 1, 2 and 3.
  while (pins().size() <= index) {
    auto pin = std::make_shared<engine::FloatPin>(prefix_ + std::to_string(pins().size()), direction_);
    if (direction_ == engine::Pin::Input)
      filter_.add_input(std::move(pin));
    else
      filter_.add_output(std::move(pin));
  }
  return pins()[index];
}

std::weak_ptr<engine::Pin> NumberedPins::named(const std::string& name) {
  const int index = numberedPinIndex(name);
  if (index < 0) return {};
  return at(static_cast<std::size_t>(index));
}

}  // namespace pavilion::filters
