/*
 * Keeps an ordered list of resource groups and answers a request from the first group whose result
 * really exists.
 */
#include "resources/resource_set.h"

#include "logging/log.h"

namespace pavilion::resources {

ResourceSet::ResourceSet(Groups groups) : groups_(std::move(groups)) {
  // find() calls each group without a null check, so null entries must go here.
  std::erase(groups_, nullptr);
}

void ResourceSet::add(std::shared_ptr<ResourceGroup> group) {
  if (!group) return;
  PAV_LOG(Info) << "Adding resource group: " << group->name();
  groups_.push_back(std::move(group));
}

ResourcePath ResourceSet::find(const std::string& request) const {
  for (const auto& group : groups_) {
    ResourcePath found = group->find(request);
    if (!found.exists()) continue;
    if (found.fullName() == request) {
      PAV_LOG(Info) << "Found by name: " << found.fullName();
      found.setFoundBy(FoundBy::ByName);
    } else {
      PAV_LOG(Info) << "Found by type: " << found.fullName();
      found.setFoundBy(FoundBy::ByType);
    }
    return found;
  }
  // The fallback stays marked Direct; for "*.ctr" it has the name "*" and the extension "ctr".
  ResourcePath fallback;
  fallback.setFileName(request);
  return fallback;
}

}  // namespace pavilion::resources
