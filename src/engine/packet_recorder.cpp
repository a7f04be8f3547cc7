/*
 * Keeps one process-wide factory behind a mutex and builds recorders from a copy of it.
 */
#include "engine/packet_recorder.h"

#include <mutex>

namespace pavilion::engine {

namespace {

struct Installed {
  std::mutex mutex;
  PacketRecorderFactory factory;
};

Installed& installed() {
  static Installed instance;
  return instance;
}

}  // namespace

void setPacketRecorderFactory(PacketRecorderFactory factory) {
  std::lock_guard lock(installed().mutex);
  installed().factory = std::move(factory);
}

std::unique_ptr<PacketRecorder> makePacketRecorder(const std::string& decodingConfiguration) {
  PacketRecorderFactory factory;
  {
    // Only the copy is made under the lock, so a factory that itself installs another one does not
    // deadlock.
    std::lock_guard lock(installed().mutex);
    factory = installed().factory;
  }
  return factory ? factory(decodingConfiguration) : nullptr;
}

}  // namespace pavilion::engine
