/*
 * Builds up and tears down the library's global state. Initialising resets the registries,
 * registers the built-in types and installs a new resource manager. Shutdown first empties the
 * standalone and connection registries, then drops the manager.
 */
#include "api/lifecycle.h"

#include "api/log_categories.h"
#include "api/registries.h"
#include "catalog/catalog.h"
#include "engine/resource_manager.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"

namespace pavilion::api {

void initializeLibrary() {
  resetRegistries();
  PAV_LOG_TO(kLibraryLog, Info) << "About to create ResourceManager.";
  catalog::registerBuiltinTypes();
  resources::setRequireScrambledXml(true);
  resources::ResourceManager::setInstance(std::make_shared<engine::ResourceManager>());
  PAV_LOG_TO(kLibraryLog, Info) << "ResourceManager created.";
}

void shutdownLibrary() {
  PAV_LOG_TO(kLibraryLog, Info) << "About to shutdown.";
  auto& r = registries();
  // The results of both takeAll calls are discarded, and the manager stays installed until they
  // have finished.
  r.standalone.takeAll();
  r.connections.takeAll();
  resources::ResourceManager::setInstance(nullptr);
  PAV_LOG_TO(kLibraryLog, Info) << "Shutdown complete.";
}

logging::LogOptions logOptionsForLevel(int level) {
  using S = logging::LogSeverityLevel;
  // Levels 1 and 2 use the same sinks and differ only in severity; zero and negative levels fall
  // to the default.
  switch (level) {
    case 1: return logging::LogOptions(true, true, S::Error, true, S::Error, false, S::Emergency);
    case 2: return logging::LogOptions(true, true, S::Debug, true, S::Debug, false, S::Emergency);
    default: return logging::LogOptions(false, false, S::Emergency, false, S::Emergency, false, S::Emergency);
  }
}

}  // namespace pavilion::api
