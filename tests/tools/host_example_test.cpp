// The C host example of the README, run on the speaking character: it
// creates a transceiver from the two archives, feeds audio, advances and
// prints the first node's channels; and refuses archives it cannot read.

#include <gtest/gtest.h>

#include <fstream>

#include "support/speaking_character.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

TEST(HostExample, AnimatesTheCharacterThroughTheCInterface) {
  TempFolder folder;
  const SpeakingCharacter character;
  std::ofstream(folder.path() / "voice.zip", std::ios::binary) << character.voice;
  std::ofstream(folder.path() / "face.zip", std::ios::binary) << character.face;
  const ToolRun run = runTool(builtTool("host-example"),
                              {(folder.path() / "voice.zip").string(), (folder.path() / "face.zip").string()},
                              folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("node head: tx="), std::string::npos) << run.out;

  const ToolRun refused = runTool(builtTool("host-example"),
                                  {(folder.path() / "face.zip").string(), (folder.path() / "face.zip").string()},
                                  folder.path());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("no transceiver (status 7)"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace pavilion::test
