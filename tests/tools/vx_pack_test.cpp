// vx-pack unpack on an archive that unpacks to more than an archive may:
// a few hundred kilobytes of zeros that declare hundreds of megabytes. The
// tool stops with the limit named before writing any file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "resources/archive_limits.h"
#include "resources/resource_archive.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion {
namespace {

namespace fs = std::filesystem;

TEST(VxPack, UnpackRefusesAnArchiveBeyondTheTotalLimit) {
  test::TempFolder scratch;
  // Entries within the limit for one entry, together beyond the total.
  const std::uint64_t entryBytes = resources::kArchiveLimits.entryBytes - 1;
  const std::uint64_t count = resources::kArchiveLimits.totalBytes / entryBytes + 1;
  const std::string zeros(entryBytes, '\0');
  resources::ResourceArchive writer;
  for (std::uint64_t i = 0; i < count; ++i)
    ASSERT_EQ(writer.addEntry("part" + std::to_string(i) + ".bin", zeros), resources::StatusOk);
  std::vector<std::uint8_t> bytes;
  writer.bufferTo(bytes);
  ASSERT_LT(bytes.size(), 2u * resources::kMiB);
  test::writeFile(scratch.path() / "bomb.zip", std::string(bytes.begin(), bytes.end()));

  const test::ToolRun run = test::runTool(test::builtTool("vx-pack"),
                                          {"unpack", (scratch.path() / "bomb.zip").string(), "-o",
                                           (scratch.path() / "out").string()},
                                          scratch.path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("the limit is " + std::to_string(resources::kArchiveLimits.totalBytes) + " bytes"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(!fs::exists(scratch.path() / "out") || fs::is_empty(scratch.path() / "out"));
}

}  // namespace
}  // namespace pavilion
