/*
 * Resolves a server-connection handle to the connection its registry entry owns, or logs an error
 * naming the export and returns null.
 */
#include "api/server_connection_entry.h"

#include "api/log_categories.h"

namespace pavilion::api {

network::ServerConnection* connectionOf(VX_ConnectionPtr handle, const char* exportName) {
  auto* entry = dynamic_cast<ServerConnectionEntry*>(registries().connections.find(handle));
  if (entry == nullptr) {
    PAV_LOG_TO(kLibraryLog, Error) << exportName << ": invalid connection.";
    return nullptr;
  }
  return entry->connection.get();
}

}  // namespace pavilion::api
