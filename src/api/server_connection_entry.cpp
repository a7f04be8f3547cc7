#include "api/server_connection_entry.h"

#include "logging/log.h"

namespace pavilion::api {

network::ServerConnection* connectionOf(VX_ConnectionPtr handle, const char* exportName) {
  auto* entry = dynamic_cast<ServerConnectionEntry*>(registries().connections.find(handle));
  if (entry == nullptr) {
    PAV_LOG(Error) << "[DERIR] : " << exportName << ": invalid connection.";
    return nullptr;
  }
  return entry->connection.get();
}

}  // namespace pavilion::api
