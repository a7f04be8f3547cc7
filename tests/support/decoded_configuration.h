#pragma once
// Reading back what an emitter describes: the decoding configuration split
// into its rig message and player configuration, and the rig shipped in the
// rig message loaded as a receiver loads it.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Serializer.pb.h"
#include "transport/decoding_configuration.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"

namespace pavilion::test {

struct DecodedConfiguration {
  Serializer::ControlRig rigMessage;
  Serializer::PlayerConfiguration player;
};

// Throws std::runtime_error when the bytes do not split or a part does not
// parse.
inline DecodedConfiguration decodeConfiguration(std::string_view bytes) {
  const auto parts = transport::splitDecodingConfiguration(bytes);
  if (!parts) throw std::runtime_error("the decoding configuration does not split");
  DecodedConfiguration decoded;
  if (!decoded.rigMessage.ParseFromString(parts->rigMessage))
    throw std::runtime_error("the rig message does not parse");
  if (!decoded.player.ParseFromString(parts->playerConfiguration))
    throw std::runtime_error("the player configuration does not parse");
  return decoded;
}

// The "*.ctr" rig of the archive in the message's first element, loaded
// through the resource manager (the calling thread's groups are cleared).
// Null when the archive holds no rig or it does not load; throws when the
// message carries no archive.
inline std::unique_ptr<rig::ControlRig> loadShippedRig(const Serializer::ControlRig& message) {
  if (message.data_size() == 0) throw std::runtime_error("the rig message carries no archive");
  const std::string& bytes = message.data(0);
  auto archive = std::make_shared<resources::ResourceArchive>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  auto manager = resources::ResourceManager::instance();
  manager->clearGroups();
  manager->addGroup(archive);
  const resources::ResourcePath found = manager->find("*.ctr");
  std::unique_ptr<rig::ControlRig> rig = found.exists() ? manager->load<rig::ControlRig>(found) : nullptr;
  manager->clearGroups();
  return rig;
}

}  // namespace pavilion::test
