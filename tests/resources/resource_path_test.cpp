/*
 * Checks how text becomes a directory, name and extension, how extensions are recorded, and how a
 * path opens files on disk. A whole path is split at its last separator, while setFileName()
 * leaves separators in the name. The disk test goes through open, stream and close in that order,
 * and checks the status each step returns.
 */
#include "resources/resource_path.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace pavilion {
namespace {

struct PathCase {
  std::string text;
  std::string name;
  std::string extension;
  std::string directory;
  std::string fullPath;
};

TEST(ResourcePath, SetPathSplitsDirectoryNameAndExtension) {
  // The extension starts at the last dot after the last separator and is put in lower case. So
  // "voice.lstm_vad.nnet" keeps its first dot in the name, and the dot in "a.b/c" belongs to the
  // directory. The full path always joins directory and name with a separator, which is why the
  // directory "/" gives "//x.ctr".
  const PathCase cases[] = {
      {"/data/face/Rig.CTR", "Rig", "ctr", "/data/face", "/data/face/Rig.ctr"},
      {"/x.ctr", "x", "ctr", "/", "//x.ctr"},
      {"x.ctr", "", "", "", "/"},  // no separator: no file name at all
      {"data/readme", "readme", "", "data", "data/readme"},
      {"data/voice.lstm_vad.nnet", "voice.lstm_vad", "nnet", "data", "data/voice.lstm_vad.nnet"},
      {"a.b/c", "c", "", "a.b", "a.b/c"},
  };
  for (const PathCase& c : cases) {
    resources::ResourcePath path(c.text);
    EXPECT_EQ(path.name(), c.name) << c.text;
    EXPECT_EQ(path.extension(), c.extension) << c.text;
    EXPECT_EQ(path.directory(), c.directory) << c.text;
    EXPECT_EQ(path.fullPath(), c.fullPath) << c.text;
    EXPECT_EQ(path.foundBy(), resources::FoundBy::Direct);
  }
}

TEST(ResourcePath, SetFileNameKeepsDirectoryPartInName) {
  resources::ResourcePath path;
  path.setFileName("sub/Face.EXP");
  EXPECT_EQ(path.name(), "sub/Face");
  EXPECT_EQ(path.fullName(), "sub/Face.exp");
  // The second call replaces name and extension, but the default extension stays the first one
  // set, "exp".
  path.setFileName("*.ctr");
  EXPECT_EQ(path.name(), "*");
  EXPECT_EQ(path.extension(), "ctr");
  EXPECT_EQ(path.defaultExtension(), "exp");
  EXPECT_EQ(path.extensions(), (std::set<std::string>{"ctr", "exp"}));
}

TEST(ResourcePath, ExtensionsRecordDefaultAndAdditions) {
  resources::ResourcePath path;
  // An empty extension does not count as set, so the next addExtension() still supplies the
  // default.
  path.setExtension("");
  EXPECT_EQ(path.extension(), "");
  path.addExtension("Rts");  // nothing set yet: becomes the extension, case kept
  EXPECT_EQ(path.extension(), "Rts");
  path.addExtension("its");  // only recorded
  // The leading dot is dropped before the extension is stored. The default remains "Rts", as that
  // came first.
  path.setExtension(".seg");
  EXPECT_EQ(path.extension(), "seg");
  EXPECT_EQ(path.defaultExtension(), "Rts");
  EXPECT_EQ(path.extensions(), (std::set<std::string>{"Rts", "its", "seg"}));
  EXPECT_EQ(path.fullName(), ".seg");
}

TEST(ResourcePath, OpenWriteReadAndCloseOnDisk) {
  test::TempFolder folder;
  resources::ResourcePath path((folder.path() / "notes.txt").string());
  EXPECT_FALSE(path.exists());
  EXPECT_EQ(path.close(), resources::StatusNotOpen);
  EXPECT_EQ(path.open(resources::kOpenRead), resources::StatusReadFailed);
  // A mode that is neither reading nor writing opens nothing and reports that, not a failed read
  // or write.
  EXPECT_EQ(path.open(7), resources::StatusNotOpen);

  ASSERT_EQ(path.open(resources::kOpenWrite), resources::StatusOk);
  *path.outputStream() << "hello";
  // Closing flushes the text to disk, which the read through the copy below depends on.
  EXPECT_EQ(path.close(), resources::StatusOk);
  EXPECT_TRUE(path.exists());

  resources::ResourcePath copy = path;
  ASSERT_EQ(copy.open(resources::kOpenRead), resources::StatusOk);
  std::string text;
  *copy.inputStream() >> text;
  EXPECT_EQ(text, "hello");
  EXPECT_EQ(copy.close(), resources::StatusOk);
  EXPECT_EQ(copy.inputStream(), nullptr);

  // With a trailing separator the path has no file name, and an existing folder does not count as
  // an existing file.
  resources::ResourcePath folderItself(folder.path().string() + "/");
  EXPECT_FALSE(folderItself.exists());
  // Opening for writing does not create missing folders.
  EXPECT_EQ(resources::ResourcePath((folder.path() / "missing" / "x.txt").string()).open(resources::kOpenWrite),
            resources::StatusWriteFailed);
}

}  // namespace
}  // namespace pavilion
