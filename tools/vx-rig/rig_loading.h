#pragma once
// Loading a control rig from a rig file or from an archive holding one, the
// way a player receives it.

#include <memory>
#include <string>

namespace pavilion::resources {
class ResourceArchive;
}  // namespace pavilion::resources

namespace pavilion::rig {
class ControlRig;
}  // namespace pavilion::rig

namespace pavilion {

struct LoadedRig {
  std::shared_ptr<resources::ResourceArchive> archive;  // kept open while the rig lives
  std::unique_ptr<rig::ControlRig> rig;
};

// Throws std::runtime_error with a one-line reason when the file is missing
// or holds no loadable rig.
LoadedRig loadRig(const std::string& file);

}  // namespace pavilion
