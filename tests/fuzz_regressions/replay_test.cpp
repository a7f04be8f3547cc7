// Replays every committed seed (fuzz/corpus/<entry>/) and every crash
// reproducer (fuzz/regressions/<entry>/) through the fuzzing entry points,
// as the libFuzzer programs run them: each input must be handled without a
// crash, an escaping exception or a sanitizer report.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "entries/fuzz_entry.h"
#include "resources/component.h"
#include "support/log_capture.h"

namespace pavilion::fuzz {
namespace {

namespace fs = std::filesystem;

fs::path fuzzFolder() {
  const char* source = std::getenv("PAVILION_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "fuzz";
}

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& item : fs::directory_iterator(folder)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  return files;
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class Replay : public testing::TestWithParam<FuzzEntry> {};

TEST_P(Replay, SeedsAndReproducersRunCleanly) {
  const FuzzEntry& entry = GetParam();
  prepareFuzzing();
  const std::vector<fs::path> seeds = filesIn(fuzzFolder() / "corpus" / entry.name);
  EXPECT_FALSE(seeds.empty()) << "no seed corpus for " << entry.name;
  std::vector<fs::path> inputs = seeds;
  for (const fs::path& file : filesIn(fuzzFolder() / "regressions" / entry.name)) inputs.push_back(file);
  for (const fs::path& file : inputs) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = readBytes(file);
    EXPECT_NO_THROW(entry.run(bytes));
  }
  // The empty input too: every entry takes it.
  EXPECT_NO_THROW(entry.run({}));
}

// The component seeds start the fuzzer from files that load: a seed that a
// format change has made invalid would leave that parser's depths unreached.
TEST(ComponentSeeds, EveryTypeWordHasASeedThatBuildsAValidComponent) {
  prepareFuzzing();
  const std::vector<fs::path> seeds = filesIn(fuzzFolder() / "corpus" / "component");
  ASSERT_FALSE(seeds.empty());
  for (const fs::path& file : seeds) {
    SCOPED_TRACE(file.string());
    const std::vector<std::uint8_t> bytes = readBytes(file);
    test::CapturedLog log;
    const std::unique_ptr<resources::Component> built = buildFuzzedComponent(bytes);
    EXPECT_TRUE(built != nullptr && built->valid()) << log.finish();
  }
}

INSTANTIATE_TEST_SUITE_P(Entries, Replay, testing::ValuesIn(fuzzEntries().begin(), fuzzEntries().end()),
                         [](const testing::TestParamInfo<FuzzEntry>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pavilion::fuzz
