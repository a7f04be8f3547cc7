/*
 * Resolves a host handle by asking the standalone, connection and peer-to-peer registries in turn;
 * the first that recognises it as one of its cells supplies the transceiver.
 */
#include "api/transceiver_handle.h"

namespace pavilion::api {

transport::Transceiver* transceiverOf(TransceiverPtr handle) {
  if (handle == nullptr) return nullptr;
  Registries& all = registries();
  transport::Transceiver* transceiver = nullptr;
  if (all.standalone.readTransceiverCell(handle, &transceiver) ||
      all.connections.readTransceiverCell(handle, &transceiver) ||
      all.peerToPeer.readTransceiverCell(handle, &transceiver)) {
    return transceiver;
  }
  return nullptr;
}

}  // namespace pavilion::api
