#pragma once
// Frame couplings: for every driven muscle with a frame pose, which other
// driven muscles move when that pose is set. Computed once when the muscle
// rig is linked; behaviour generators read them from the muscles.

namespace pavilion::rig {

class MuscleRig;

// Sets each pose on the muscles (from rest), evaluates the muscle rig and
// records every driven muscle whose value then exceeds 1e-5 in magnitude.
// Leaves the muscle rig's free scalars at rest afterwards.
void computeFrameCouplings(MuscleRig& rig);

}  // namespace pavilion::rig
