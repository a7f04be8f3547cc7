// The basic value nodes' tags.

#include "rig/control_node_factory.h"
#include "rig/scalar.h"
#include "rig/scalar_array.h"
#include "rig/vector.h"
#include "rig/vector_array.h"

namespace pavilion {

void registerValueNodes(ControlNodeFactory& factory) {
  factory.add<Scalar>("scalar");
  factory.add<Vector>("vector");
  factory.add<ScalarArray>("scalar_array");
  factory.add<VectorArray>("vector_array");
}

}  // namespace pavilion
