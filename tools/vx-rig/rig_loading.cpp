/*
 * Loads a control rig from a plain rig file or from a ZIP archive, choosing by the leading bytes
 * and not by the file name. Both routes go through a build context and meet in one validity check,
 * so a returned rig is non-null, valid and has a root.
 */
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
  // A file shorter than four bytes, or one that cannot be opened, fails the count test and is
  // treated as a plain file.
  return in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

}  // namespace

LoadedRig loadRig(const std::string& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) throw std::runtime_error(file + ": no such file");
  rig::registerControlRigType();
  LoadedRig loaded;
  if (looksLikeZip(file)) {
    // The result shares ownership of the archive, which therefore outlasts the local context and
    // resource set.
    loaded.archive = std::make_shared<resources::ResourceArchive>(file);
    if (!loaded.archive->readerOpen()) throw std::runtime_error(file + ": not a readable archive");
    resources::ResourceSet resources;
    resources.add(loaded.archive);
    const resources::BuildContext context(std::move(resources));
    const resources::ResourcePath path = context.find("*.ctr");
    if (!path.exists()) throw std::runtime_error(file + ": the archive holds no control rig (*.ctr)");
    loaded.rig = context.load<rig::ControlRig>(path);
  } else {
    const resources::BuildContext context{resources::ResourceSet()};
    loaded.rig = context.load<rig::ControlRig>(resources::ResourcePath(std::filesystem::absolute(file).string()));
  }
  // The null test must come first, as the other two dereference the rig.
  if (loaded.rig == nullptr || !loaded.rig->valid() || loaded.rig->root() == nullptr) {
    throw std::runtime_error(file +
                             ": not a loadable control rig (a \"control_rig\" document of version 33 or later, "
                             "named *.ctr)");
  }
  return loaded;
}

}  // namespace pavilion
