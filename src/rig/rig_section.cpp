/*
 * link collects the free scalars after the base has linked; reset walks that list, empty until
 * then.
 */
#include "rig/rig_section.h"

#include "rig/nodes/scalar.h"

namespace pavilion::rig {

void RigSection::link() {
  ControlNode::link();
  std::vector<Scalar*> scalars;
  collectScalars(scalars, ScalarSelection{.free = true});
  freeScalars_ = std::move(scalars);
}

void RigSection::reset() {
  for (Scalar* scalar : freeScalars_) scalar->reset();
}

}  // namespace pavilion::rig
