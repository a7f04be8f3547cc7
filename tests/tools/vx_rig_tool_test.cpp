// Runs the vx-rig program on small rigs written by the test.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource_archive.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

// Runs vx-rig through a shell on this small rig and compares the printed lines, one JSON object
// per node, with exact text. The fixture writes the rig to a file before each test; runTool then
// builds the command line and gathers exit status and output. One muscle, jaw_open, drives both a
// rotation of the jaw and the blend weight "open", so a single --set shows in two nodes. The
// numbers expected below follow from the factors 20 and 1 given here.
const char* const kFace = R"(<control_rig pavilion_version="33">
  <muscle_rig name="muscle_rig"><muscle_array name="muscles">
    <muscle name="jaw_open"><rotation target="/base_rig/scene/head/jaw" x="20"/>
      <translation target="/base_rig/scene/head/blend/weight/open" translation="1"/></muscle>
  </muscle_array>
  <function_group name="functions"><scalar_linear_function name="f"><scalar name="x" free="true"/>
  </scalar_linear_function></function_group></muscle_rig>
  <base_rig name="base_rig"><object name="scene"><object name="head" joint="true">
    <object name="jaw" deformer="true"><vector name="orientation">
      <scalar name="x" free="true"/><scalar name="y" free="true"/><scalar name="z" free="true"/></vector></object>
    <scalar_array name="blend"><scalar_array name="weight"><scalar name="open" free="true"/></scalar_array></scalar_array>
  </object></object></base_rig>
</control_rig>)";

// The status stays -1 when the command could not be started or did not exit normally, so it never
// looks like a success. Lines hold standard output and standard error together.
struct Result {
  int status = -1;
  std::vector<std::string> lines;
};

// The arguments reach the shell unquoted: spaces separate them, and a path containing a space
// would fall apart. Without PAVILION_BINARY_DIR the program is looked for under the current
// folder.
Result runTool(const std::string& arguments) {
  const char* binary = std::getenv("PAVILION_BINARY_DIR");
  const std::string command = std::string(binary != nullptr ? binary : ".") + "/bin/vx-rig " + arguments + " 2>&1";
  Result result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  // A line of more than 4095 characters would arrive in several pieces and be counted as several
  // lines. Reading to the end before pclose lets the tool finish writing.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    result.lines.push_back(line);
  }
  const int status = ::pclose(pipe);
  // pclose returns a wait status rather than the exit code, so the code has to be extracted; an
  // end by signal becomes -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class VxRigToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rigFile_ = (folder_.path() / "face.ctr").string();
    test::writeFile(rigFile_, kFace);
  }
  test::TempFolder folder_;
  std::string rigFile_;
};

TEST_F(VxRigToolTest, PrintsTheOutputNodesAndMovesWithAMuscle) {
  // Without --set the muscle is at 0, so the head shows no translation or rotation and a scale of
  // 1. The object "scene" has neither joint nor deformer set and gets no line, which leaves head,
  // blend and jaw in that order.
  const Result rest = runTool(rigFile_);
  ASSERT_EQ(rest.status, 0);
  ASSERT_EQ(rest.lines.size(), 3u);
  EXPECT_EQ(rest.lines[0],
            "{\"node\":\"head\",\"kind\":0,\"channels\":{\"tx\":0,\"ty\":0,\"tz\":0,\"rx\":0,\"ry\":0,\"rz\":0,"
            "\"sx\":1,\"sy\":1,\"sz\":1}}");
  EXPECT_EQ(rest.lines[1], "{\"node\":\"blend\",\"kind\":1,\"channels\":{\"open\":0}}");

  // Half of the muscle gives half of each target: 20 * 0.5 = 10 for the jaw's rx and 1 * 0.5 = 0.5
  // for the blend weight.
  const Result moved = runTool(rigFile_ + " --set jaw_open=0.5");
  ASSERT_EQ(moved.status, 0);
  ASSERT_EQ(moved.lines.size(), 3u);
  EXPECT_EQ(moved.lines[1], "{\"node\":\"blend\",\"kind\":1,\"channels\":{\"open\":0.5}}");
  EXPECT_EQ(moved.lines[2],
            "{\"node\":\"jaw\",\"kind\":0,\"channels\":{\"tx\":0,\"ty\":0,\"tz\":0,\"rx\":10,\"ry\":0,\"rz\":0,"
            "\"sx\":1,\"sy\":1,\"sz\":1}}");
}

TEST_F(VxRigToolTest, SelectionOneShowsTheMusclesAndFreeControls) {
  // Controls are named here by a short path and by a full one. The value 2 is printed as 1, the
  // upper end of a muscle's range, while f/x is accepted without a line of its own.
  const Result result = runTool(rigFile_ + " --selection 1 --set f/x=0.25 --set /muscle_rig/muscles/jaw_open=2");
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.lines.size(), 1u);
  // Only nodes forming their own channel group are shown: the muscle.
  EXPECT_EQ(result.lines[0], "{\"node\":\"jaw_open\",\"kind\":3,\"channels\":{\"jaw_open\":1}}");
}

TEST_F(VxRigToolTest, ReadsTheRigFromAnArchive) {
  const std::string archiveFile = (folder_.path() / "character.zip").string();
  {
    resources::ResourceArchive archive;
    ASSERT_EQ(archive.addEntry("face.ctr", kFace), resources::StatusOk);
    ASSERT_EQ(archive.saveTo(archiveFile), resources::StatusOk);
  }
  const Result result = runTool(archiveFile + " --set jaw_open=1");
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.lines.size(), 3u);
  EXPECT_EQ(result.lines[1], "{\"node\":\"blend\",\"kind\":1,\"channels\":{\"open\":1}}");
}

TEST_F(VxRigToolTest, ErrorsAreOneLineAndAFailingExit) {
  test::writeFile(folder_.path() / "old.ctr", "<control_rig/>");
  test::writeFile(folder_.path() / "other.ctr", "<engine pavilion_version=\"33\"/>");
  // The two extra files differ in one respect each: old.ctr has the right root element but no
  // version, other.ctr the version but another root. The orientation scalar does exist in the rig,
  // yet --set must refuse it because it belongs to the base rig.
  const std::string cases[] = {
      "",
      (folder_.path() / "missing.ctr").string(),
      (folder_.path() / "old.ctr").string(),
      (folder_.path() / "other.ctr").string(),
      rigFile_ + " --set nobody=1",
      rigFile_ + " --set jaw_open=wide",
      rigFile_ + " --set =1",
      rigFile_ + " --set /base_rig/scene/head/jaw/orientation/x=1",
      rigFile_ + " --selection 2",
      rigFile_ + " --frobnicate",
  };
  for (const std::string& arguments : cases) {
    const Result result = runTool(arguments);
    EXPECT_NE(result.status, 0) << arguments;
    // Stops before lines[0] is read from an empty result. As standard error is merged in, it also
    // shows that nothing else was printed.
    ASSERT_EQ(result.lines.size(), 1u) << arguments;
    // The prefix tells the tool's own message from one by the shell, which also fails with a line
    // of text when it cannot find the program.
    EXPECT_EQ(result.lines[0].rfind("vx-rig: ", 0), 0u) << result.lines[0];
  }
}

}  // namespace
}  // namespace pavilion
