#include "rig_loading.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"

namespace pavilion {

namespace {

bool looksLikeZip(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  in.read(magic, sizeof magic);
  return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

}  // namespace

LoadedRig loadRig(const std::string& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) throw std::runtime_error(file + ": no such file");
  registerControlRigType();
  std::shared_ptr<ResourceManager> manager = ResourceManager::instance();
  LoadedRig loaded;
  if (looksLikeZip(file)) {
    loaded.archive = std::make_shared<ResourceArchive>(file);
    if (!loaded.archive->readerOpen()) throw std::runtime_error(file + ": not a readable archive");
    manager->clearGroups();
    manager->addGroup(loaded.archive);
    const ResourcePath path = manager->find("*.ctr");
    if (!path.exists()) throw std::runtime_error(file + ": the archive holds no control rig (*.ctr)");
    loaded.rig = manager->load<ControlRig>(path);
  } else {
    loaded.rig = manager->load<ControlRig>(ResourcePath(std::filesystem::absolute(file).string()));
  }
  if (loaded.rig == nullptr || !loaded.rig->valid() || loaded.rig->root() == nullptr) {
    throw std::runtime_error(file +
                             ": not a loadable control rig (a \"control_rig\" document of version 33 or later, "
                             "named *.ctr)");
  }
  return loaded;
}

}  // namespace pavilion
