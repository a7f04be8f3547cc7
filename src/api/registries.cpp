#include "api/registries.h"

namespace pavilion::api {

void* Registry::insert(std::unique_ptr<RegistryEntry> entry) {
  void* handle = entry->handle();
  std::lock_guard lock(guard_);
  entries_.emplace(handle, std::move(entry));
  return handle;
}

std::unique_ptr<RegistryEntry> Registry::take(const void* handle) {
  std::lock_guard lock(guard_);
  auto it = entries_.find(handle);
  if (it == entries_.end()) return nullptr;
  auto entry = std::move(it->second);
  entries_.erase(it);
  return entry;
}

std::vector<std::unique_ptr<RegistryEntry>> Registry::takeAll() {
  std::vector<std::unique_ptr<RegistryEntry>> all;
  std::lock_guard lock(guard_);
  for (auto& [handle, entry] : entries_) all.push_back(std::move(entry));
  entries_.clear();
  return all;
}

bool Registry::contains(const void* handle) const {
  std::lock_guard lock(guard_);
  return entries_.count(handle) != 0;
}

RegistryEntry* Registry::find(const void* handle) const {
  std::lock_guard lock(guard_);
  auto it = entries_.find(handle);
  return it != entries_.end() ? it->second.get() : nullptr;
}

bool Registry::readTransceiverCell(const void* cell, transport::Transceiver** transceiver) const {
  std::lock_guard lock(guard_);
  // A standalone entry's handle is its cell; a connection's cell is a
  // member of its entry, found by a walk (a host holds few connections).
  auto it = entries_.find(cell);
  transport::Transceiver* const* found =
      it != entries_.end() && it->second->transceiverCell() == cell ? it->second->transceiverCell() : nullptr;
  for (auto entry = entries_.begin(); found == nullptr && entry != entries_.end(); ++entry) {
    if (entry->second->transceiverCell() == cell) found = entry->second->transceiverCell();
  }
  if (found == nullptr) return false;
  *transceiver = *found;
  return true;
}

std::size_t Registry::size() const {
  std::lock_guard lock(guard_);
  return entries_.size();
}

Registries& registries() {
  static Registries* all = new Registries();  // outlives every host thread
  return *all;
}

void resetRegistries() {
  auto& r = registries();
  // Entries die here, after their registry's lock is released.
  r.standalone.takeAll();
  r.connections.takeAll();
  r.peerToPeer.takeAll();
}

}  // namespace pavilion::api
