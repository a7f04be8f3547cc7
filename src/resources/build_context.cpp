/*
 * Settles which manager a context builds with at construction; installing another manager later
 * leaves existing contexts with theirs.
 */
#include "resources/build_context.h"

#include "resources/resource_manager.h"

namespace pavilion::resources {

BuildContext::BuildContext(ResourceSet resources, std::shared_ptr<ResourceManager> manager)
    : resources_(std::move(resources)), manager_(manager ? std::move(manager) : ResourceManager::instance()) {}

BuildContext::~BuildContext() = default;

}  // namespace pavilion::resources
