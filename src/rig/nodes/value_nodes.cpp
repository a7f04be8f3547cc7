// The basic value nodes' tags.

#include "rig/nodes/control_node_factory.h"
#include "rig/nodes/scalar.h"
#include "rig/nodes/scalar_array.h"
#include "rig/nodes/vector.h"
#include "rig/nodes/vector_array.h"

namespace pavilion::rig {

// Each string must equal the tag its class gives its ControlNode constructor, since saved elements
// carry that tag and are read back by it.
void registerValueNodes(ControlNodeFactory& factory) {
  factory.add<Scalar>("scalar");
  factory.add<Vector>("vector");
  factory.add<ScalarArray>("scalar_array");
  factory.add<VectorArray>("vector_array");
}

}  // namespace pavilion::rig
