// vx-animate --html: the page's files are copied beside the animation as the
// build placed them beside the program, with data.js holding every frame of
// animation.csv; a program without its page fails before animating, with one
// line that says where the page should be. (The page itself is tested in a
// browser by viewer_browser_test.py.)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/csv_table.h"
#include "support/speaking_character.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

fs::path speechWav() {
  const char* source = std::getenv("PAVILION_SOURCE_DIR");
  if (source == nullptr) throw std::runtime_error("PAVILION_SOURCE_DIR is not set; run the test through ctest");
  return fs::path(source) / "tests" / "filters" / "data" / "speech_16k.wav";
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class VxAnimatePage : public testing::Test {
 protected:
  void SetUp() override {
    writeFile(folder_.path() / "voice.zip", character_.voice);
    writeFile(folder_.path() / "face.zip", character_.face);
  }
  ToolRun animate(const fs::path& program, const fs::path& out) {
    return runTool(program,
                   {"--character", (folder_.path() / "voice.zip").string(), "--character",
                    (folder_.path() / "face.zip").string(), "--wav", speechWav().string(), "--out", out.string(),
                    "--html"},
                   folder_.path());
  }

  const SpeakingCharacter character_;
  TempFolder folder_;
};

TEST_F(VxAnimatePage, CopiesThePageAndWritesEveryFrame) {
  const fs::path out = folder_.path() / "out";
  const ToolRun run = animate(builtTool("vx-animate"), out);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const fs::path page = builtTool("viewer");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(page)) {
    files.push_back(entry.path().filename().string());
    EXPECT_EQ(readFile(out / entry.path().filename()), readFile(entry.path())) << entry.path().filename();
  }
  EXPECT_NE(std::find(files.begin(), files.end(), "index.html"), files.end());
  EXPECT_EQ(std::find(files.begin(), files.end(), "data.js"), files.end());  // written, never copied

  // One array of values per channel, each with one value per frame (the
  // numbers themselves are compared by the browser test).
  const CsvTable table = readCsvTable(out / "animation.csv");
  ASSERT_GT(table.rows.size(), 100u);
  const std::string data = readFile(out / "data.js");
  EXPECT_EQ(data.rfind("// ", 0), 0u);  // a comment says what wrote it
  EXPECT_NE(data.find("\nwindow.VX_ANIMATION = {\"title\":\"speech_16k.wav\""), std::string::npos);
  const std::size_t values = data.find("\"values\":[");
  const std::size_t audio = data.find("],\"audio\":");
  ASSERT_NE(values, std::string::npos);
  ASSERT_NE(audio, std::string::npos);
  const std::string columns = data.substr(values, audio - values);
  EXPECT_EQ(count(columns, "["), table.header.size());  // the outer array and one per channel
  EXPECT_EQ(count(columns, ","), table.header.size() - 2 + (table.header.size() - 1) * (table.rows.size() - 1));
}

TEST_F(VxAnimatePage, FailsBeforeAnimatingWithoutItsPage) {
  // The program alone in a folder of its own: no viewer/ beside it.
  const fs::path alone = folder_.path() / "bin" / "vx-animate";
  fs::create_directories(alone.parent_path());
  fs::copy_file(builtTool("vx-animate"), alone);
  fs::permissions(alone, fs::perms::owner_all);
  const fs::path out = folder_.path() / "out";
  const ToolRun run = animate(alone, out);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("the viewer page is not beside vx-animate (" + (alone.parent_path() / "viewer").string()),
            std::string::npos)
      << run.err;
  EXPECT_EQ(count(run.err, "\n"), 1u) << run.err;
  EXPECT_FALSE(fs::exists(out / "animation.csv"));
}

}  // namespace
}  // namespace pavilion::test
