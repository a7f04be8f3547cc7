/*
 * Works out frame couplings by trying each driven muscle's frame pose on the live rig: reset,
 * apply the offsets, update, then read back the driven muscles' values. The reset keeps one trial
 * from leaking into the next.
 */
#include "rig/muscles/frame_coupling.h"

#include <cmath>

#include "rig/muscles/muscle.h"
#include "rig/muscles/muscle_array.h"
#include "rig/muscle_rig.h"
#include "rig/nodes/node_lookup.h"

namespace pavilion::rig {

namespace {

constexpr double kCouplingThreshold = 1e-5;

void collectDrivenMuscles(ControlNode& node, std::vector<Muscle*>& list) {
  auto* muscle = dynamic_cast<Muscle*>(&node);
  if (muscle != nullptr && muscle->mode() == ScalarMode::Driven) list.push_back(muscle);
  for (std::size_t i = 0; i < node.childCount(); ++i) collectDrivenMuscles(*node.childNode(i), list);
}

}  // namespace

void computeFrameCouplings(MuscleRig& rig) {
  MuscleArray* muscles = rig.muscles();
  if (muscles == nullptr) return;
  std::vector<Muscle*> driven;
  collectDrivenMuscles(*muscles, driven);
  bool evaluated = false;
  for (Muscle* muscle : driven) {
    if (muscle->framePose().empty()) continue;
    rig.reset();
    for (const auto& [name, coordinate] : muscle->framePose()) {
      Muscle* posed = findNamed<Muscle>(*muscles, name);
      // Unknown names and muscles in Set mode are skipped. The coordinate is an offset: a value of
      // 0 after the reset and a coordinate of 0.4 force 0.4.
      if (posed != nullptr && posed->mode() != ScalarMode::Set) posed->force(posed->value() + coordinate);
    }
    rig.advanceGeneration();
    rig.update();
    evaluated = true;
    Muscle::Pose coupling;
    // The list includes the muscle whose pose is being tried, so it can appear in its own
    // coupling.
    for (Muscle* other : driven) {
      if (std::abs(other->value()) > kCouplingThreshold) coupling[other->displayName()] = other->value();
    }
    muscle->setFrameCoupling(std::move(coupling));
  }
  if (evaluated) rig.reset();
}

}  // namespace pavilion::rig
