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
    stream_settings() = saved_;
    ResourceManager::instance()->clearGroups();
  }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

 private:
  StreamSettings saved_ = stream_settings();
};

}  // namespace pavilion::test
