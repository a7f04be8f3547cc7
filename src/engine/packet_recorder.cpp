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

void set_packet_recorder_factory(PacketRecorderFactory factory) {
  std::lock_guard lock(installed().mutex);
  installed().factory = std::move(factory);
}

std::unique_ptr<PacketRecorder> make_packet_recorder(const std::string& decoding_configuration) {
  PacketRecorderFactory factory;
  {
    std::lock_guard lock(installed().mutex);
    factory = installed().factory;
  }
  return factory ? factory(decoding_configuration) : nullptr;
}

}  // namespace pavilion::engine
