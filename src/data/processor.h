#pragma once
// The kind of component that processes recorded material: an ordered list of
// processors forms a pipeline, and the realtime engine is one.

#include "resources/component.h"

namespace pavilion::data {

class Event;

class Processor : public resources::Component {
 public:
  Processor() = default;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  ~Processor() override = default;

  // Processes a recorded take and adds what it produces to it; false (with
  // the reason logged) when the take cannot be processed. The base class
  // processes nothing and says so. Named as the engine names it, which
  // overrides it.
  virtual bool process_event(Event& event);
};

}  // namespace pavilion::data
