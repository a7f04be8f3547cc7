#pragma once
// What a TransceiverPtr is: the address of a cell holding a pointer to a
// Transceiver. A standalone transceiver's cell is a member of its registry
// entry; a connection's cell is filled with its current transceiver each
// time the host asks for it.

#include <memory>

#include "VX_Com.h"
#include "api/registries.h"
#include "transport/transceiver.h"

namespace pavilion::api {

using transport::Transceiver;

// One entry of the standalone registry; its handle is the cell's address.
struct StandaloneEntry : RegistryEntry {
  explicit StandaloneEntry(std::unique_ptr<transport::Transceiver> owned) : cell(owned.get()), transceiver(std::move(owned)) {}
  void* handle() override { return &cell; }
  transport::Transceiver* const* transceiverCell() const override { return &cell; }

  transport::Transceiver* cell;
  std::unique_ptr<transport::Transceiver> transceiver;
};

// A registry entry of a connection that owns a transceiver.
struct TransceiverHolder : RegistryEntry {
  // The connection's transceiver now (null while it has none).
  virtual transport::Transceiver* currentTransceiver() = 0;
  transport::Transceiver* const* transceiverCell() const override { return &cell; }

  transport::Transceiver* cell = nullptr;
};

// The transceiver behind a handle: null for a null handle, an empty cell,
// or a handle that is not the cell of a live entry (a connection handle,
// a destroyed transceiver, any other address). The host must not destroy
// the transceiver while another of its threads uses the handle.
transport::Transceiver* transceiverOf(TransceiverPtr handle);

}  // namespace pavilion::api
