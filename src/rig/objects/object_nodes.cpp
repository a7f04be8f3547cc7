// Makes the scene's node classes known to the factory: objects, the
// constraints and the curve.

#include "rig/objects/constraints.h"
#include "rig/nodes/control_node_factory.h"
#include "rig/objects/nurbs_curve.h"
#include "rig/objects/object.h"

namespace pavilion::rig {

void registerObjectNodes(ControlNodeFactory& factory) {
  factory.add<Object>("object");
  factory.add<PositionConstraint>("position_constraint");
  factory.add<OrientationConstraint>("orientation_constraint");
  factory.add<ScaleConstraint>("scale_constraint");
  factory.add<PoseConstraint>("pose_constraint");
  factory.add<AimConstraint>("aim_constraint");
  factory.add<NurbsCurve>("nurbs_curve");
}

}  // namespace pavilion::rig
