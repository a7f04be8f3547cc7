#pragma once
// The process-wide registries of live objects the host holds handles to.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pavilion::transport {
class Transceiver;
}  // namespace pavilion::transport

namespace pavilion::api {

// Base of every registry entry; the entry owns its transceiver or connection.
struct RegistryEntry {
  virtual ~RegistryEntry() = default;
  // The address the host holds for this entry (by default the entry's own).
  virtual void* handle() { return this; }
  // The address of the entry's transceiver cell, the TransceiverPtr the
  // host holds for it; null for an entry without transceiver.
  virtual transport::Transceiver* const* transceiverCell() const { return nullptr; }
};

// Owned entries keyed by their handle. The guard
// may be shared between registries.
class Registry {
 public:
  explicit Registry(std::mutex& guard) : guard_(guard) {}

  // Stores the entry and returns its handle.
  void* insert(std::unique_ptr<RegistryEntry> entry);
  // Removes the entry with this handle and hands it back, so the caller can
  // destroy it outside the lock; null when the handle is unknown.
  std::unique_ptr<RegistryEntry> take(const void* handle);
  // Removes and hands back every entry.
  std::vector<std::unique_ptr<RegistryEntry>> takeAll();
  bool contains(const void* handle) const;
  // The entry with this handle, null when unknown. The entry may be taken
  // as soon as the lock is released: the caller must know it stays.
  RegistryEntry* find(const void* handle) const;
  // Whether `cell` is the transceiver cell of one of the entries; then
  // copies the pointer it holds to `transceiver` (read under the lock).
  bool readTransceiverCell(const void* cell, transport::Transceiver** transceiver) const;
  std::size_t size() const;

 private:
  std::mutex& guard_;
  std::map<const void*, std::unique_ptr<RegistryEntry>> entries_;
};

struct Registries {
  std::mutex transceiverMutex;
  std::mutex connectionMutex;
  Registry standalone{transceiverMutex};
  Registry connections{connectionMutex};
  Registry peerToPeer{connectionMutex};
};

Registries& registries();

// Destroys every entry of the three registries (VX_Initialize starts afresh).
void resetRegistries();

}  // namespace pavilion::api
