#pragma once
// The kind of component that processes recorded material: an ordered list of
// processors forms a pipeline, and the realtime engine is one.

#include "resources/component.h"

namespace pavilion {

class Processor : public Component {
 public:
  Processor() = default;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  ~Processor() override = default;
};

}  // namespace pavilion
