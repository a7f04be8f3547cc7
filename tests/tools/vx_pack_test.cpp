// vx-pack unpack on an archive that declares more than an archive may
// unpack to (entries each within the limit for one entry, together beyond
// the total): the tool stops with the limit named before writing any file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "resources/archive_limits.h"
#include "resources/resource_archive.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "support/zip_declared_sizes.h"

namespace pavilion {
namespace {

namespace fs = std::filesystem;

TEST(VxPack, UnpackRefusesAnArchiveBeyondTheTotalLimit) {
  test::TempFolder scratch;
  const resources::ArchiveLimits& limits = resources::kArchiveLimits;
  resources::ResourceArchive writer;
  ASSERT_EQ(writer.addEntry("a.txt", "first"), resources::StatusOk);
  std::vector<std::uint32_t> declared{5};
  for (std::uint64_t total = 5; total <= limits.totalBytes; total += limits.entryBytes) {
    ASSERT_EQ(writer.addEntry("part" + std::to_string(declared.size()) + ".bin", "x"), resources::StatusOk);
    declared.push_back(static_cast<std::uint32_t>(limits.entryBytes));
  }
  std::vector<std::uint8_t> bytes;
  writer.bufferTo(bytes);
  ASSERT_EQ(test::declareEntrySizes(bytes, declared), declared.size());
  test::writeFile(scratch.path() / "bomb.zip", std::string(bytes.begin(), bytes.end()));

  const test::ToolRun run = test::runTool(test::builtTool("vx-pack"),
                                          {"unpack", (scratch.path() / "bomb.zip").string(), "-o",
                                           (scratch.path() / "out").string()},
                                          scratch.path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("the limit is " + std::to_string(limits.totalBytes) + " bytes"), std::string::npos)
      << run.err;
  EXPECT_TRUE(!fs::exists(scratch.path() / "out") || fs::is_empty(scratch.path() / "out"));
}

}  // namespace
}  // namespace pavilion
