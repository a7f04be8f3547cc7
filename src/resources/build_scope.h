#pragma once
// The components being built on the calling thread, innermost last. A
// component's constructor picks up the innermost build path; the resource
// manager refuses to start a build of a resource that is already being built
// on the same thread (a resource that names itself, directly or through
// others, would otherwise recurse until the stack runs out). Builds on other
// threads are independent.

#include "resources/resource_path.h"

namespace pavilion::resources {

// Marks a path as being built on the calling thread for the scope's life;
// builds started inside (from a constructor) nest.
class BuildScope {
 public:
  explicit BuildScope(const ResourcePath& path);
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

// The innermost build path on the calling thread; empty outside a build.
const ResourcePath& currentBuildPath();

// Whether the same resource (the same archive and entry name, letter case
// ignored as archive lookups do, or the same file on disk) is being built on
// the calling thread.
bool isBeingBuilt(const ResourcePath& path);

}  // namespace pavilion::resources
