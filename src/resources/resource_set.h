#pragma once
// The archives one object was created from, searched in the order they were
// added. A transceiver owns one and hands it to everything built for it
// (through a BuildContext), so lookups never depend on which thread builds
// or on what other objects are being built at the same time.

#include <memory>
#include <string>
#include <vector>

#include "resources/resource_group.h"
#include "resources/resource_path.h"

namespace pavilion::resources {

class ResourceSet {
 public:
  using Groups = std::vector<std::shared_ptr<ResourceGroup>>;

  ResourceSet() = default;
  // The groups as they are (null ones left out), without a log record.
  explicit ResourceSet(Groups groups);

  // Appends a group (null is ignored); logs "Adding resource group: " and
  // its name. Only while the set is being assembled, before it is shared.
  void add(std::shared_ptr<ResourceGroup> group);

  // Asks the groups in order; the first that finds an existing resource
  // wins ("Found by name: " or "Found by type: " logged). Nothing found: a
  // path with the request as file name.
  ResourcePath find(const std::string& request) const;

  const Groups& groups() const { return groups_; }
  bool empty() const { return groups_.empty(); }

 private:
  Groups groups_;
};

}  // namespace pavilion::resources
