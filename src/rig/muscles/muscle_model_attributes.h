#pragma once
// The muscle model's attributes in the rig files, shared by muscles and
// muscle arrays.

namespace tinyxml2 {
class XMLElement;
}

namespace pavilion {

class MuscleModel;

// "contraction_duration", "skew", "stiffness", "arc_degree" (each marked as
// given when present) and "group".
void readMuscleModel(const tinyxml2::XMLElement* element, MuscleModel& model);
// The numbers and the group that were given.
void writeMuscleModel(tinyxml2::XMLElement* element, const MuscleModel& model);
// Gives `child` every number it did not give itself but `parent` did (an
// inherited arc degree clamped to [0, 1]), and the parent's group when it
// has none.
void inheritMuscleModel(MuscleModel& child, const MuscleModel& parent);

}  // namespace pavilion
