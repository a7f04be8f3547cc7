#pragma once
// A rig built from XML text with its base rig linked too, the way a player
// that shows transforms takes it.

#include "rig/base_rig.h"
#include "support/rig_test_support.h"

namespace pavilion::test {

inline std::unique_ptr<rig::ControlRigRoot> buildLinkedRig(const std::string& xml) {
  std::unique_ptr<rig::ControlRigRoot> rig = buildRig(xml);
  if (rig->baseRig() != nullptr) rig->baseRig()->link();
  return rig;
}

}  // namespace pavilion::test
