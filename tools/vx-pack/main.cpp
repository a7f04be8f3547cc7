// Packs character folders into resource archives and back.
//
//   vx-pack pack DIR -o ARCHIVE     every file becomes an entry; XML is
//                                   stamped and scrambled
//   vx-pack unpack ARCHIVE -o DIR   every entry becomes a file; XML readable
//   vx-pack list ARCHIVE            one entry name per line

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "resources/archive_packer.h"

namespace {

constexpr const char* kUsage =
    "usage: vx-pack pack DIR -o ARCHIVE\n"
    "       vx-pack unpack ARCHIVE -o DIR\n"
    "       vx-pack list ARCHIVE\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

int run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "list") {
    for (const std::string& name : pavilion::resources::listArchive(args[1])) std::cout << name << '\n';
    return 0;
  }
  if (args.size() != 4 || args[2] != "-o") return usage();
  if (args[0] == "pack") {
    pavilion::resources::packFolder(args[1], args[3]);
    return 0;
  }
  if (args[0] == "unpack") {
    pavilion::resources::unpackArchive(args[1], args[3]);
    return 0;
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::cout << kUsage;
    return 0;
  }
  try {
    return run(args);
  } catch (const std::exception& e) {
    std::cerr << "vx-pack: " << e.what() << '\n';
    return 1;
  }
}
