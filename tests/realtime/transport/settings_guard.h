#pragma once
// Keeps a test's changes to the process-wide stream settings and resource
// groups to itself.

#include "realtime/stream_settings.h"
#include "resources/resource_manager.h"

namespace pavilion::test {

class SettingsGuard {
 public:
  SettingsGuard() { ResourceManager::instance()->clearGroups(); }
  ~SettingsGuard() {
    streamSettings() = saved_;
    ResourceManager::instance()->clearGroups();
  }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

 private:
  StreamSettings saved_ = streamSettings();
};

}  // namespace pavilion::test
