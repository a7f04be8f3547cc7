#include "api/lifecycle.h"

#include "api/registries.h"
#include "catalog/catalog.h"
#include "logging/log.h"
#include "engine/resource_manager.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"

namespace pavilion::api {

void initializeLibrary() {
  resetRegistries();
  PAV_LOG(Info) << "[DERIR] : About to create ResourceManager.";
  registerBuiltinTypes();
  setRequireScrambledXml(true);
  ResourceManager::setInstance(std::make_shared<realtime::ResourceManager>());
  PAV_LOG(Info) << "[DERIR] : ResourceManager created.";
}

void shutdownLibrary() {
  PAV_LOG(Info) << "[DERIR] : About to shutdown.";
  auto& r = registries();
  r.standalone.takeAll();
  r.connections.takeAll();
  ResourceManager::setInstance(nullptr);
  PAV_LOG(Info) << "[DERIR] : Shutdown complete.";
}

LogOptions logOptionsForLevel(int level) {
  using S = LogSeverityLevel;
  switch (level) {
    case 1: return LogOptions(true, true, S::Error, true, S::Error, false, S::Emergency);
    case 2: return LogOptions(true, true, S::Debug, true, S::Debug, false, S::Emergency);
    default: return LogOptions(false, false, S::Emergency, false, S::Emergency, false, S::Emergency);
  }
}

}  // namespace pavilion::api
