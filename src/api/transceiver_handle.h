#pragma once
// What a TransceiverPtr is: the address of a cell holding a pointer to a
// Transceiver. A standalone transceiver's cell is a member of its registry
// entry; a connection's cell is filled with its current transceiver each
// time the host asks for it.

#include <memory>

#include "VX_Com.h"
#include "api/registries.h"
#include "engine/stream_settings.h"
#include "transport/transceiver.h"

namespace pavilion::api {

using transport::Transceiver;

// One entry of the standalone registry; its handle is the cell's address.
struct StandaloneEntry : RegistryEntry {
  explicit StandaloneEntry(std::unique_ptr<transport::Transceiver> owned) : cell(owned.get()), transceiver(std::move(owned)) {}
  void* handle() override { return &cell; }

  transport::Transceiver* cell;
  std::unique_ptr<transport::Transceiver> transceiver;
};

// A registry entry of a connection that owns a transceiver.
struct TransceiverHolder : RegistryEntry {
  // The connection's transceiver now (null while it has none).
  virtual transport::Transceiver* currentTransceiver() = 0;

  transport::Transceiver* cell = nullptr;
};

// The transceiver behind a handle; null for a null handle or an empty cell.
inline transport::Transceiver* transceiverOf(TransceiverPtr handle) {
  return handle != nullptr ? *static_cast<transport::Transceiver* const*>(handle) : nullptr;
}

// Records the traits' sample type, user-data size and rate in `settings`.
void storeInputTraits(const VX_InputTraits& traits, engine::StreamSettings& settings);

// What a creation call records for the object it creates: the traits
// (storeInputTraits), the stream letters of the flags and the output node
// selection, over the defaults of everything else.
engine::StreamSettings creationSettings(const VX_InputTraits& traits, int flags, int outputNodeSelection);

}  // namespace pavilion::api
