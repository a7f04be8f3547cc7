#pragma once
// Runs a program of the build (build/bin/<name>) as a user starts it, with
// its output captured, its logging settings read from an empty folder and
// its time bounded. The build folder comes from PAVILION_BINARY_DIR, which
// ctest sets.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace pavilion::test {

inline std::filesystem::path builtTool(const std::string& name) {
  const char* binary = std::getenv("PAVILION_BINARY_DIR");
  if (binary == nullptr) throw std::runtime_error("PAVILION_BINARY_DIR is not set; run the test through ctest");
  return std::filesystem::path(binary) / "bin" / name;
}

// The text as one single-quoted shell word.
inline std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the tool with these arguments, writing its output files and its
// per-user folder into `scratch`, and gives up after a minute (exit code
// 124).
inline ToolRun runTool(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
                       const std::filesystem::path& scratch) {
  const std::filesystem::path outFile = scratch / "tool.stdout";
  const std::filesystem::path errFile = scratch / "tool.stderr";
  std::string command = "XDG_DATA_HOME=" + shellQuoted((scratch / "data-home").string()) + " timeout 60 " +
                        shellQuoted(tool.string());
  for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
  command += " >" + shellQuoted(outFile.string()) + " 2>" + shellQuoted(errFile.string()) + " </dev/null";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readFile(outFile);
  run.err = readFile(errFile);
  return run;
}

}  // namespace pavilion::test
