/*
 * Packs folders into archives and unpacks them again, through the library calls and through the
 * vx-pack tool, and compares the resulting files byte for byte. XML entries are stamped with a
 * version and scrambled on the way in and restored on the way out, while other data must pass
 * unchanged. Further tests hand unpacking hostile entry names, a symbolic link in the output
 * folder and broken inputs, and check both the error and that nothing was written where it should
 * not be. Each test works in its own temporary folders.
 */
#include "resources/archive_packer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <map>

#include "resources/resource_archive.h"
#include "resources/resource_path.h"
#include "support/temp_folder.h"
#include "support/zip_check.h"

namespace pavilion {
namespace {
namespace fs = std::filesystem;

// Unpacking prints XML anew, so this text is already in the printed form: double quotes,
// four-space indent, escaped ampersand, final newline. It also carries a version, so packing adds
// none. Otherwise the byte comparison after a round trip would fail.
const std::string kRig =
    "<?xml version=\"1.0\"?>\n<rig name=\"face\" scale=\"1.500000\" pavilion_version=\"51\">\n"
    "    <node label=\"a &amp; b\"/>\n</rig>\n";

// Maps each file's path relative to the folder, with forward slashes, to its bytes. Folders
// themselves are not recorded, so an empty one makes no difference to a comparison.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file())
      files[entry.path().lexically_relative(folder).generic_string()] =
          test::readFile(entry.path());
  }
  return files;
}

// As 37 is odd, the products run through all 256 byte values before repeating, so the blob holds
// NULs and bytes above 0x7f. For i = 7, 259 & 0xff gives 3.
std::string binaryBlob() {
  std::string blob;
  for (int i = 0; i < 3000; ++i) blob += static_cast<char>((i * 37) & 0xff);
  return blob;
}

// Writes the entries directly instead of packing a folder, so that names such as "../evil.txt",
// which no file inside a folder could have, get into an archive.
std::vector<std::uint8_t> archiveWithNames(const std::vector<std::string>& names) {
  resources::ResourceArchive writer;
  for (const auto& name : names) EXPECT_EQ(writer.addEntry(name, "x"), resources::StatusOk);
  std::vector<std::uint8_t> bytes;
  writer.bufferTo(bytes);
  return bytes;
}

TEST(ArchivePacker, PackThenUnpackGivesTheSameFiles) {
  test::TempFolder work;
  const std::map<std::string, std::string> files = {
      {"rig.ctr", kRig},
      {"sub/deeper/data.bin", binaryBlob()},
      {"notes.txt", "not xml < at all"},
      {"empty.txt", ""},
  };
  for (const auto& [name, text] : files) test::writeFile(work.path() / "in" / name, text);

  resources::packFolder(work.path() / "in", work.path() / "a.zip");
  EXPECT_EQ(resources::listArchive(work.path() / "a.zip"),
            (std::vector<std::string>{"empty.txt", "notes.txt", "rig.ctr", "sub/deeper/data.bin"}));
  // Four entries means that only the files are stored, with none for the folders sub and
  // sub/deeper.
  if (test::haveIndependentZipReader()) {
    EXPECT_EQ(test::zipEntriesIfClean(work.path() / "a.zip"), 4);
  }

  // Inside, the rig is scrambled and loads as the library requires.
  auto archive = std::make_shared<resources::ResourceArchive>((work.path() / "a.zip").string());
  // extract returns the entry as stored, so the name must not be readable here, although loadXml
  // below finds it.
  std::string stored;
  ASSERT_EQ(archive->extract("rig.ctr", stored), resources::StatusOk);
  EXPECT_EQ(stored.find("face"), std::string::npos);
  // The requirement is not tied to this archive, so it is switched off again before the test ends.
  // An ASSERT between the two calls could return early and leave it on for later tests.
  resources::setRequireScrambledXml(true);
  tinyxml2::XMLDocument document;
  EXPECT_EQ(resources::ResourcePath("rig.ctr", archive).loadXml(document, 33), resources::StatusOk);
  resources::setRequireScrambledXml(false);
  EXPECT_STREQ(document.RootElement()->Attribute("name"), "face");

  resources::unpackArchive(work.path() / "a.zip", work.path() / "out");
  EXPECT_EQ(folderContents(work.path() / "out"), files);
}

TEST(ArchivePacker, StampsOnlyDocumentsWithoutVersion) {
  tinyxml2::XMLDocument document;
  // The packed text is parsed without unscrambling, so the version attribute has to stay readable
  // in a scrambled document.
  document.Parse(resources::packEntryBytes("<a v='1'/>").c_str());
  EXPECT_STREQ(document.RootElement()->Attribute("pavilion_version"), "51");
  document.Parse(resources::packEntryBytes("<a v='1' pavilion_version='20'/>").c_str());
  EXPECT_STREQ(document.RootElement()->Attribute("pavilion_version"), "20");
  std::string packed = resources::packEntryBytes("<a v='1'/>");
  EXPECT_EQ(resources::packEntryBytes(packed), packed);  // already scrambled: unchanged
  // Unpacking does not undo everything: the added version stays, and the text comes back with
  // double quotes and a final newline.
  EXPECT_EQ(resources::unpackEntryBytes(packed), "<a v=\"1\" pavilion_version=\"51\"/>\n");
  EXPECT_THROW(resources::unpackEntryBytes("<a v='?!' obf='true'/>"), resources::ArchiveError);
}

// Backslashes count as separators too, so "ok/..\\..\\evil.txt" is refused on every platform.
TEST(ArchivePacker, EntryNamesOutsideTheFolderAreRefused) {
  for (std::string name :
       {"../evil.txt", "/abs.txt", "a/../../evil.txt", "ok/..\\..\\evil.txt", "\\evil.txt"}) {
    EXPECT_FALSE(resources::isSafeEntryName(name)) << name;
    test::TempFolder work;
    // The harmless entry comes first. Its absence afterwards shows that the names are checked
    // before any file is written, not one by one while unpacking.
    std::vector<std::uint8_t> bytes = archiveWithNames({"good.txt", name});
    test::writeFile(work.path() / "bad.zip", std::string(bytes.begin(), bytes.end()));
    EXPECT_THROW(resources::unpackArchive(work.path() / "bad.zip", work.path() / "out" / "x"), resources::ArchiveError)
        << name;
    EXPECT_FALSE(fs::exists(work.path() / "out" / "x" / "good.txt"))
        << "nothing written for " << name;
    // The output folder lies two levels down, so a name that climbs out would still land inside
    // the temporary folder: from out/x, "../evil.txt" leads to out/evil.txt.
    EXPECT_FALSE(fs::exists(work.path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(work.path() / "out" / "evil.txt"));
  }
  // Two dots are refused only as a whole path component, not as part of a longer name.
  EXPECT_TRUE(resources::isSafeEntryName("a/b..c/d.txt"));
  EXPECT_TRUE(resources::isSafeEntryName("..hidden"));
}

// The entry name has no ".." and no leading slash; it leads outside only because "link" already
// exists in the output folder as a symbolic link. Unpacking therefore has to look at the folder on
// disk as well as at the name.
TEST(ArchivePacker, LinksInTheOutputFolderDoNotLeadOutside) {
  test::TempFolder work;
  fs::create_directories(work.path() / "out");
  fs::create_directories(work.path() / "elsewhere");
  fs::create_directory_symlink(work.path() / "elsewhere", work.path() / "out" / "link");
  std::vector<std::uint8_t> bytes = archiveWithNames({"link/planted.txt"});
  test::writeFile(work.path() / "bad.zip", std::string(bytes.begin(), bytes.end()));
  EXPECT_THROW(resources::unpackArchive(work.path() / "bad.zip", work.path() / "out"), resources::ArchiveError);
  EXPECT_FALSE(fs::exists(work.path() / "elsewhere" / "planted.txt"));
}

TEST(ArchivePacker, BadInputsGiveClearErrors) {
  test::TempFolder work;
  test::writeFile(work.path() / "text.zip", "this is not an archive");
  EXPECT_THROW(resources::listArchive(work.path() / "text.zip"), resources::ArchiveError);
  EXPECT_THROW(resources::listArchive(work.path() / "missing.zip"), resources::ArchiveError);
  EXPECT_THROW(resources::unpackArchive(work.path() / "text.zip", work.path() / "out"), resources::ArchiveError);
  EXPECT_THROW(resources::packFolder(work.path() / "missing", work.path() / "a.zip"), resources::ArchiveError);
  // The input folder is valid here, so the error can only come from the target: packing does not
  // create the archive's missing parent folders.
  test::writeFile(work.path() / "in" / "a.txt", "a");
  EXPECT_THROW(resources::packFolder(work.path() / "in", work.path() / "no" / "such" / "a.zip"), resources::ArchiveError);
}

// The command-line tool, when it has been built next to the tests.
class VxPackTool : public testing::Test {
 protected:
  // Without the variable the path stays empty, and the test is then skipped, not failed. Skipping
  // in SetUp also keeps the test body from running.
  void SetUp() override {
    const char* binary = std::getenv("PAVILION_BINARY_DIR");
    if (binary != nullptr) tool_ = fs::path(binary) / "bin" / "vx-pack";
    if (tool_.empty() || !fs::exists(tool_)) GTEST_SKIP() << "vx-pack has not been built";
  }
  // Runs the tool through the shell and returns its exit code, or -1 if it did not exit normally.
  // Arguments are passed on as they are, so paths must come quoted from at(). Each run overwrites
  // both output files, so out() and err() tell only about the latest one.
  int run(const std::string& arguments) {
    std::string command = tool_.string() + " " + arguments + " >'" +
                          (work_.path() / "stdout").string() + "' 2>'" +
                          (work_.path() / "stderr").string() + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string out() { return test::readFile(work_.path() / "stdout"); }
  std::string err() { return test::readFile(work_.path() / "stderr"); }
  std::string at(const std::string& name) { return "'" + (work_.path() / name).string() + "'"; }

  fs::path tool_;
  test::TempFolder work_;
};

TEST_F(VxPackTool, PacksListsAndUnpacks) {
  test::writeFile(work_.path() / "in" / "rig.ctr", kRig);
  test::writeFile(work_.path() / "in" / "x" / "data.bin", binaryBlob());
  ASSERT_EQ(run("pack " + at("in") + " -o " + at("a.zip")), 0) << err();
  ASSERT_EQ(run("list " + at("a.zip")), 0);
  EXPECT_EQ(out(), "rig.ctr\nx/data.bin\n");
  ASSERT_EQ(run("unpack " + at("a.zip") + " -o " + at("out")), 0) << err();
  EXPECT_EQ(folderContents(work_.path() / "out"), folderContents(work_.path() / "in"));
}

// Exit code 1 stands for a failed operation, reported in a single line; 2 stands for a wrong
// command, answered with the usage text.
TEST_F(VxPackTool, ErrorsAreOneLineAndNonZero) {
  test::writeFile(work_.path() / "text.zip", "nope");
  const std::string cases[] = {
      "list " + at("text.zip"),
      "unpack " + at("missing.zip") + " -o " + at("out"),
      "pack " + at("missing") + " -o " + at("a.zip"),
  };
  for (const std::string& arguments : cases) {
    EXPECT_EQ(run(arguments), 1) << arguments;
    std::string text = err();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the prefix.
    EXPECT_EQ(text.rfind("vx-pack: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  EXPECT_EQ(run("frobnicate"), 2);
  EXPECT_NE(err().find("usage: vx-pack"), std::string::npos);
}

}  // namespace
}  // namespace pavilion
