#pragma once
// Asks an independent ZIP reader (python3's zipfile) whether an archive is
// standard and its entries test cleanly.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pavilion::test {

inline bool haveIndependentZipReader() {
  return std::system("command -v python3 >/dev/null 2>&1 && python3 -c 'import zipfile' >/dev/null 2>&1") == 0;
}

// Whether zipfile opens the archive, tests every entry and finds `entries`
// of them.
inline bool zipTestsCleanly(const std::filesystem::path& archive, int entries) {
  std::string command =
      "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "sys.exit(0 if z.testzip() is None and len(z.namelist()) == int(sys.argv[2]) else 1)\" '" +
      archive.string() + "' " + std::to_string(entries) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace pavilion::test
