#pragma once
// The muscle model's attributes in the rig files, shared by muscles and
// muscle arrays.

#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

namespace pavilion::rig {

class MuscleModel;

// "contraction_duration" (at least 0), "skew" (at least -1), "stiffness"
// (below 1), "arc_degree", each finite and then marked as given, and
// "group". A number out of its range is refused with an error naming the
// owner (a muscle or an array) and counts as not given.
void readMuscleModel(const tinyxml2::XMLElement* element, MuscleModel& model, std::string_view owner);
// The numbers and the group that were given.
void writeMuscleModel(tinyxml2::XMLElement* element, const MuscleModel& model);
// Gives `child` every number it did not give itself but `parent` did (an
// inherited arc degree clamped to [0, 1]), and the parent's group when it
// has none.
void inheritMuscleModel(MuscleModel& child, const MuscleModel& parent);

}  // namespace pavilion::rig
