/*
 * Exercises the behaviour shared by components: identity, revisions, version limits, saving and
 * loading. A minimal component with one text attribute stands in for real ones; its constructor
 * loads from a file if a build supplies one. The fixture registers that type with the resource
 * manager just long enough to build it from a file, so loading takes the same path as in normal
 * use, and a refused or broken file shows up as a null result together with log messages.
 */
#include "resources/component.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <sstream>

#include "resources/resource_manager.h"
#include "resources/xml_attributes.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

// A small savable XML component.
class Note : public resources::Component {
 public:
  // Loading happens during construction. Outside a build there is no file to load, so the text
  // stays empty and the path gets only its extension.
  Note() {
    tinyxml2::XMLDocument document;
    if (loadXmlIfPresent(document, minimum))
      text = resources::readStringAttribute(document.RootElement(), "text", "");
    path().addExtension("note");
  }
  resources::FileStatus save() override {
    tinyxml2::XMLDocument document;
    auto* root = document.NewElement("note");
    document.InsertEndChild(root);
    resources::writeStringAttribute(root, "text", text);
    return path().saveXml(document);
  }
  // Static because the constructor takes no arguments. A test that raises it must set it back to
  // 0, or later builds would refuse files without a version.
  static inline std::uint32_t minimum = 0;
  std::string text;
};

class ComponentTest : public testing::Test {
 protected:
  // The manager instance is shared by the whole program, so it is reset after each test.
  void TearDown() override { resources::ResourceManager::setInstance(nullptr); }

  // A note built from a file, as the resource manager would.
  std::unique_ptr<Note> noteFrom(const std::string& file) {
    resources::ResourceManager::registerType("note", [] { return std::make_unique<Note>(); });
    auto built = resources::ResourceManager::instance()->build(resources::ResourcePath((folder_.path() / file).string()));
    resources::ResourceManager::unregisterType("note");
    // A failed build holds null, and dynamic_cast passes null through, so callers can simply
    // compare the result with nullptr.
    return std::unique_ptr<Note>(dynamic_cast<Note*>(built.release()));
  }

  test::TempFolder folder_;
};

TEST_F(ComponentTest, FreshComponentHasDefaultsOutsideBuilds) {
  Note note;
  EXPECT_TRUE(note.valid());
  EXPECT_EQ(note.id(), -1);
  EXPECT_EQ(note.path().name(), "");
  EXPECT_EQ(note.path().extension(), "note");
  EXPECT_FALSE(note.isModified());
  EXPECT_EQ(note.typeName(), "Note");
  EXPECT_EQ(note.minimumVersion(), 0);
  // The base class has nothing to write, so its save reports failure.
  EXPECT_EQ(resources::Component().save(), resources::StatusWriteFailed);
}

TEST_F(ComponentTest, IdsAreAssignedOnceInOrder) {
  Note a, b;
  a.assignId();
  b.assignId();
  int first = a.id();
  a.assignId();
  EXPECT_EQ(a.id(), first);
  // Only the distance between the ids is checked, because the starting value depends on how many
  // were handed out earlier.
  EXPECT_EQ(b.id(), first + 1);
}

TEST_F(ComponentTest, RevisionsTrackModificationAndSaving) {
  Note note;
  note.path().setPath((folder_.path() / "a.note").string());
  note.touch();
  EXPECT_TRUE(note.isModified());
  ASSERT_EQ(note.revisions().size(), 1u);
  EXPECT_EQ(note.saveAndMarkClean(), resources::StatusOk);
  EXPECT_FALSE(note.isModified());
  note.touch();
  EXPECT_GT(note.currentRevision(), note.savedRevision());
  EXPECT_TRUE(note.isModified());

  // The directory does not exist, so writing fails. The component must then stay modified, or the
  // unsaved change would be taken for saved.
  note.path().setDirectory((folder_.path() / "missing").string());
  EXPECT_EQ(note.saveAndMarkClean(), resources::StatusWriteFailed);
  EXPECT_TRUE(note.isModified());
}

TEST_F(ComponentTest, SavedFileIsPlainAndStampedAndLoadsBack) {
  Note note;
  note.path().setPath((folder_.path() / "hello.note").string());
  note.text = "a \"quoted\" <text> & more";
  ASSERT_EQ(note.save(), resources::StatusOk);
  std::string file = test::readFile(folder_.path() / "hello.note");
  EXPECT_NE(file.find("pavilion_version=\"51\""), std::string::npos);
  // A file saved outside an archive stays readable and carries no scrambling marker.
  EXPECT_EQ(file.find("obf"), std::string::npos);

  auto loaded = noteFrom("hello.note");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->text, note.text);
  EXPECT_EQ(loaded->path().name(), "hello");
}

TEST_F(ComponentTest, VersionBelowMinimumIsRefused) {
  struct Case {
    std::string root;
    std::uint32_t minimum;
    bool loads;
  };
  // A missing version passes a minimum of 0 but not 33, and 33 itself is accepted. "-1" becomes
  // 4294967295 when unsigned and so passes.
  const Case cases[] = {
      {"<note text='x'/>", 0, true},
      {"<note text='x'/>", 33, false},
      {"<note text='x' pavilion_version='32'/>", 33, false},
      {"<note text='x' pavilion_version='33'/>", 33, true},
      {"<note text='x' pavilion_version='-1'/>", 33, true},  // compared unsigned
  };
  for (const Case& c : cases) {
    test::writeFile(folder_.path() / "v.note", c.root);
    Note::minimum = c.minimum;
    test::CapturedLog log;
    auto loaded = noteFrom("v.note");
    // Set back before the checks so that the raised limit ends with this build.
    Note::minimum = 0;
    EXPECT_EQ(loaded != nullptr, c.loads) << c.root;
    if (!c.loads) {
      EXPECT_NE(log.finish().find("File v.note is incompatible. (File version is "),
                std::string::npos);
      EXPECT_NE(log.finish().find("Note: Loading of v.note failed."), std::string::npos);
    }
  }
}

TEST_F(ComponentTest, BrokenXmlMakesComponentInvalid) {
  // The tag is never closed, so the parser itself fails, before any version can be compared.
  test::writeFile(folder_.path() / "bad.note", "<note text='x'");
  test::CapturedLog log;
  EXPECT_EQ(noteFrom("bad.note"), nullptr);
  EXPECT_NE(log.finish().find("bad.note XML loading failed"), std::string::npos);
}

TEST_F(ComponentTest, PrintWritesTypeAndPath) {
  Note note;
  note.path().setPath("/chars/a.note");
  std::ostringstream out;
  test::QuietRun run;
  note.print(out);
  EXPECT_EQ(out.str(), "#-------------------------------\n#type\nNote\n#path\n/chars/a.note\n");
  // print() must write to the given stream alone, with nothing leaking to standard output.
  EXPECT_EQ(run.standardOutput(), "");
}

}  // namespace
}  // namespace pavilion
