// What an archive may unpack to: each entry, each XML document and all
// entries together are bounded, on the sizes declared before inflating and
// on the bytes inflated. Lowered limits keep the archives small here.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <string>

#include "resources/archive_packer.h"
#include "resources/resource_archive.h"
#include "support/archive_builder.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/zip_declared_sizes.h"

namespace pavilion {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr resources::ArchiveLimits kSmall{4096, 1024, 8192};

// Entries the packer leaves alone (not XML), and an XML document of about
// that many bytes (stamped and scrambled when packed).
const std::string kText(3000, 'x');
std::string document(std::size_t size) { return "<r>" + std::string(size - 7, 'y') + "</r>"; }

struct Case {
  const char* label;
  test::ArchiveEntries entries;
  std::string read;   // the entry read
  bool asDocument;    // through loadXml rather than extract
  bool refused;
  const char* logged;  // in the refusal's log
};

TEST(ArchiveLimits, DeclaredSizesAreCheckedBeforeInflating) {
  const Case cases[] = {
      {"within every limit", {{"a.txt", kText}, {"b.txt", kText}}, "a.txt", false, false, ""},
      {"entry at its limit", {{"a.txt", std::string(4096, 'x')}}, "a.txt", false, false, ""},
      {"entry over its limit", {{"a.txt", std::string(4097, 'x')}}, "a.txt", false, true,
       "entry a.txt is too large (4097 bytes; the limit is 4096 bytes for one entry)"},
      {"document over its limit", {{"a.xml", document(1100)}}, "a.xml", true, true,
       "bytes; the limit is 1024 bytes for an XML document"},
      {"the same entry as data", {{"a.xml", document(1100)}}, "a.xml", false, false, ""},
      {"archive over its total", {{"a.txt", kText}, {"b.txt", kText}, {"c.txt", kText}}, "a.txt", false, true,
       "its entries unpack to 9000 bytes together (the limit is 8192 bytes)"},
  };
  for (const Case& c : cases) {
    resources::ResourceArchive archive(test::buildArchive(c.entries), kSmall);
    ASSERT_TRUE(archive.readerOpen()) << c.label;
    test::CapturedLog log;
    resources::FileStatus status;
    if (c.asDocument) {
      tinyxml2::XMLDocument loaded;
      status = archive.loadXml(c.read, loaded, 0);
    } else {
      std::string bytes;
      status = archive.extract(c.read, bytes);
      if (status == resources::StatusOk && c.read.ends_with(".txt")) {
        EXPECT_EQ(bytes, c.entries.at(c.read)) << c.label;
      }
    }
    EXPECT_EQ(status, c.refused ? resources::StatusReadFailed : resources::StatusOk) << c.label;
    EXPECT_NE(log.finish().find(c.logged), std::string::npos) << c.label << "\n" << log.finish();
  }
}

// An entry whose central directory understates its size inflates to more
// than it declares: the read stops there and the entry is refused.
TEST(ArchiveLimits, InflatedBytesBeyondTheDeclaredSizeAreRefused) {
  Bytes bytes = test::buildArchive({{"a.txt", std::string(100000, 'x')}});
  ASSERT_EQ(test::declareEntrySizes(bytes, {100}), 1u);
  resources::ResourceArchive archive(bytes, kSmall);
  test::CapturedLog log;
  std::string out;
  EXPECT_EQ(archive.extract("a.txt", out), resources::StatusReadFailed);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(log.finish().find("a.txt"), std::string::npos) << log.finish();
}

// Unpacking refuses the archive before writing any file.
TEST(ArchiveLimits, UnpackingStopsBeforeWritingAnything) {
  test::TempFolder work;
  const Bytes bytes = test::buildArchive({{"a.txt", kText}, {"b.txt", kText}, {"c.txt", kText}});
  test::writeFile(work.path() / "big.zip", std::string(bytes.begin(), bytes.end()));
  try {
    resources::unpackArchive(work.path() / "big.zip", work.path() / "out", kSmall);
    FAIL() << "unpacked beyond the limit";
  } catch (const resources::ArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("the limit is 8192"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(!fs::exists(work.path() / "out") || fs::is_empty(work.path() / "out"));

  const Bytes oneLarge = test::buildArchive({{"a.txt", kText}, {"z.txt", std::string(5000, 'x')}});
  test::writeFile(work.path() / "large.zip", std::string(oneLarge.begin(), oneLarge.end()));
  try {
    resources::unpackArchive(work.path() / "large.zip", work.path() / "out", kSmall);
    FAIL() << "unpacked an entry beyond the limit";
  } catch (const resources::ArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("z.txt"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("the limit is 4096"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(work.path() / "out" / "a.txt"));
}

// With the ordinary limits: an engine configuration padded with a comment
// beyond the document limit is refused before it is inflated and parsed.
TEST(ArchiveLimits, OversizedDocumentInACharacterIsRefused) {
  const std::string engine = "<engine>\n<!--" + std::string(17 * resources::kMiB, ' ') + "-->\n</engine>\n";
  auto archive = test::archiveOf({{"voice.m.engine", engine}});
  test::CapturedLog log;
  tinyxml2::XMLDocument loaded;
  EXPECT_EQ(archive->loadXml("voice.m.engine", loaded, 0), resources::StatusReadFailed);
  EXPECT_NE(log.finish().find("the limit is " + std::to_string(resources::kArchiveLimits.documentBytes)),
            std::string::npos)
      << log.finish().substr(0, 2000);
}

}  // namespace
}  // namespace pavilion
