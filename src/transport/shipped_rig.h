#pragma once
// The control rig a sender ships in its decoding configuration: the first
// `data` element of a serialised Serializer.ControlRig message holds a
// resource archive with the character's "*.ctr" rig.

#include <memory>
#include <string>
#include <string_view>

namespace pavilion::rig {
class ControlRig;
}  // namespace pavilion::rig

namespace pavilion::transport {

// Loads the rig through the resource manager, which must know the rig's
// type word (the catalog registers it); the calling thread's resource
// groups are cleared before and after. Null when the message does
// not parse, carries no archive, the archive cannot be read, holds no rig,
// or the rig does not load (also when it unpacks to more than
// resources::kShippedRigLimits allow); the reason is logged and written to `reason`
// when given.
std::unique_ptr<rig::ControlRig> loadShippedRig(std::string_view rigMessage, std::string* reason = nullptr);

}  // namespace pavilion::transport
