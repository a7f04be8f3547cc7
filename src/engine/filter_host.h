#pragma once

#include <string>

namespace pavilion::engine {

class Filter;

// What a filter needs from the engine it belongs to: the run loop's wake-up
// after a step (or after the source stored new audio) and the delivery of
// the events a filter raises. The engine implements it; filters refer to it
// without owning it.
class FilterHost {
 public:
  virtual ~FilterHost() = default;

  // Wakes the run loop so that it looks for filters that can step.
  virtual void wake() = 0;
  // Passes an event raised by `filter` to the listeners registered for it.
  virtual void deliverEvent(const Filter& filter, const std::string& name, const std::string& value) = 0;
};

}  // namespace pavilion::engine
