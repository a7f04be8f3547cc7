#pragma once
// Asks an independent ZIP reader (python3's zipfile) whether an archive is
// standard and its entries test cleanly.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pavilion::test {

// The system interpreter when there is one (starts faster than wrappers on
// the search path).
inline std::string pythonCommand() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline bool haveIndependentZipReader() {
  std::string command = pythonCommand() + " -c 'import zipfile' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The number of entries when zipfile opens the archive and every entry tests
// cleanly; -1 otherwise.
inline int zipEntriesIfClean(const std::filesystem::path& archive) {
  std::string command = pythonCommand() +
                        " -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                        "print(len(z.namelist()) if z.testzip() is None else -1)\" '" +
                        archive.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  int entries = -1;
  if (std::fscanf(pipe, "%d", &entries) != 1) entries = -1;
  ::pclose(pipe);
  return entries;
}

}  // namespace pavilion::test
