/*
 * Covers reading, writing and merging of zip-based resource archives, in memory and on disk. An
 * archive has a reading side, filled from existing bytes, and a writing side that collects new
 * entries. The two stay apart until bufferTo() or saveTo() finishes the output, which puts the
 * written entries first and then copies those not replaced. Other tests damage the bytes on
 * purpose and check that each failure ends in a status code, and often a log message.
 */
#include "resources/resource_archive.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>

#include "support/log_capture.h"
#include "support/archive_builder.h"
#include "support/temp_folder.h"
#include "support/zip_check.h"

namespace pavilion {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A failed extraction is recorded under the entry's name but does not stop the test; the caller
// then compares whatever bytes came back.
std::string readEntry(resources::ResourceArchive& archive, const std::string& name) {
  std::string bytes;
  EXPECT_EQ(archive.extract(name, bytes), resources::StatusOk) << name;
  return bytes;
}

// The offset of the first central directory record.
std::size_t centralRecord(const Bytes& bytes) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    // These four bytes open each record in a zip file's central directory, the list of entries
    // near its end.
    if (std::memcmp(&bytes[i], "PK\x01\x02", 4) == 0) return i;
  }
  // The size means "not found"; callers check the result against it before they index.
  return bytes.size();
}

TEST(ResourceArchive, UnreadableBytesBehaveAsEmpty) {
  Bytes valid = test::buildArchive({{"rig.ctr", "<rig/>"}, {"a.txt", std::string(4000, 'x')}});
  // A zip file keeps its directory at the end, so the first half alone has entry data but no list
  // of entries.
  Bytes truncated(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2));
  const std::pair<std::string, Bytes> cases[] = {
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"empty", Bytes{}},
      {"truncated", truncated},
      {"zip signature only", Bytes{'P', 'K', 3, 4, 0, 0}},
  };
  for (const auto& [label, bytes] : cases) {
    // Held by a shared_ptr because find() returns a path whose archive() is this same object.
    auto archive = std::make_shared<resources::ResourceArchive>(bytes.data(), bytes.size());
    EXPECT_FALSE(archive->readerOpen()) << label;
    // Unreadable input closes only the reading side; new entries can still be written.
    EXPECT_TRUE(archive->writerOpen()) << label;
    EXPECT_FALSE(archive->contains("rig.ctr")) << label;
    EXPECT_EQ(archive->find("*.ctr").fullName(), "") << label;
    EXPECT_TRUE(archive->names().empty()) << label;
    EXPECT_EQ(archive->open("rig.ctr", resources::kOpenRead), resources::StatusNotOpen) << label;
    tinyxml2::XMLDocument document;
    EXPECT_EQ(archive->loadXml("rig.ctr", document, 0), resources::StatusReadFailed) << label;
  }
}

TEST(ResourceArchive, DamagedEntryDataFailsToExtract) {
  Bytes bytes = test::buildArchive({{"a.txt", std::string(4000, 'x') + "tail"}});
  // A local header takes 30 bytes and the name "a.txt" 5 more, so without extra fields the data
  // starts at 35. The XOR changes the byte whatever its value. The directory stays intact, so the
  // archive opens and only the extraction fails.
  bytes[40] ^= 0x55;  // inside the compressed data of the only entry
  resources::ResourceArchive archive(bytes);
  ASSERT_TRUE(archive.readerOpen());
  test::CapturedLog log;
  std::string out;
  EXPECT_EQ(archive.extract("a.txt", out), resources::StatusReadFailed);
  EXPECT_EQ(archive.open("a.txt", resources::kOpenRead), resources::StatusReadFailed);
  // After a failed open there is no stream, so callers have to check for null.
  EXPECT_EQ(archive.inputStream("a.txt"), nullptr);
}

// Every byte of a small archive damaged in turn: opening, listing, searching
// and extracting fail cleanly or succeed, and never crash.
TEST(ResourceArchive, DamageAnywhereIsHandled) {
  const Bytes valid =
      test::buildArchive({{"rig.ctr", "<rig name='face'/>"}, {"a.txt", std::string(200, 'x')}});
  for (std::size_t at = 0; at < valid.size(); ++at) {
    // 00 or FF may equal the byte already there, but flipping the lowest bit always changes it.
    for (std::uint8_t value :
         {std::uint8_t{0x00}, std::uint8_t{0xff}, static_cast<std::uint8_t>(valid[at] ^ 0x01)}) {
      Bytes damaged = valid;
      damaged[at] = value;
      auto archive = std::make_shared<resources::ResourceArchive>(std::move(damaged));
      archive->find("*.ctr");
      // Results are ignored on purpose, since damage in some places does no harm. The test passes
      // if every call returns.
      for (const std::string& name : archive->names()) {
        std::string bytes;
        archive->extract(name, bytes);
        tinyxml2::XMLDocument document;
        archive->loadXml(name, document, 0);
      }
    }
  }
}

TEST(ResourceArchive, HugeDeclaredEntryIsRefusedBeforeInflating) {
  Bytes bytes = test::buildArchive({{"big.bin", "small"}});
  std::size_t record = centralRecord(bytes);
  // The size field takes bytes 24 to 27 of the record, so the record must reach at least to offset
  // 28 for the write below to stay inside.
  ASSERT_LT(record + 28, bytes.size());
  const std::uint32_t huge = 0x7fffffff;
  // Now the directory claims about 2 GiB for an entry of 5 bytes. The entry is still listed, and
  // extraction has to refuse it because of the declared size.
  std::memcpy(&bytes[record + 24], &huge, 4);  // uncompressed size
  resources::ResourceArchive archive(bytes);
  ASSERT_TRUE(archive.contains("big.bin"));
  test::CapturedLog log;
  std::string out;
  EXPECT_EQ(archive.extract("big.bin", out), resources::StatusReadFailed);
  EXPECT_NE(log.finish().find("big.bin is too large"), std::string::npos);
}

TEST(ResourceArchive, PatternIsCaseSensitiveAndNameLookupIsNot) {
  auto archive =
      test::archiveOf({{"Voice.CTR", "a"}, {"rig.ctr", "b"}, {"voice.lstm_msynth.nnet", "c"}});
  EXPECT_EQ(archive->names(),
            (std::vector<std::string>{"Voice.CTR", "rig.ctr", "voice.lstm_msynth.nnet"}));
  resources::ResourcePath found = archive->find("*.ctr");
  // "Voice.CTR" comes first in the archive but is passed over, because patterns respect letter
  // case.
  EXPECT_EQ(found.fullName(), "rig.ctr");
  EXPECT_EQ(found.archive(), archive);
  EXPECT_TRUE(found.exists());
  // Only the last extension is split off, so the name keeps "lstm_msynth".
  EXPECT_EQ(archive->find("*.lstm_msynth.nnet").name(), "voice.lstm_msynth");
  EXPECT_EQ(archive->find("*.CTR").fullName(), "Voice.ctr");  // extension read lower-case
  EXPECT_EQ(archive->find("*.exp").fullName(), "");
  EXPECT_EQ(archive->find("[").fullName(), "");  // only "*", "?" and "." are special
  EXPECT_TRUE(archive->contains("RIG.CTR"));
  // Lookup by name ignores case but still needs the whole name with its extension.
  EXPECT_FALSE(archive->contains("rig"));
  EXPECT_EQ(readEntry(*archive, "VOICE.ctr"), "a");
}

// An entry name of tens of thousands of characters (a damaged or hostile
// archive) is left out of searches with a logged reason; the search goes on.
TEST(ResourceArchive, OverlongEntryNamesAreLeftOutOfSearches) {
  const std::string longName = std::string(30000, 'a') + ".ctr";
  auto archive = test::archiveOf({{longName, "x"}, {"rig.ctr", "b"}});
  // The long name has to come first, so that the search must get past it to reach "rig.ctr".
  ASSERT_EQ(archive->names().front(), longName);
  test::CapturedLog log;
  EXPECT_EQ(archive->find("*.ctr").fullName(), "rig.ctr");
  EXPECT_EQ(archive->find("*.exp").fullName(), "");
  EXPECT_NE(log.finish().find("ResourceArchive: skipping an entry whose name has 30004 bytes"),
            std::string::npos)
      << log.finish().substr(0, 2000);
  EXPECT_TRUE(archive->contains(longName));  // still there for exact lookups
}

TEST(ResourceArchive, EntryStreamsWriteIntoTheOutputOnly) {
  auto archive = test::archiveOf({{"a.txt", "old"}});
  // 9 is neither the read nor the write mode, so nothing is opened.
  EXPECT_EQ(archive->open("b.txt", 9), resources::StatusNotOpen);
  ASSERT_EQ(archive->open("b.txt", resources::kOpenWrite), resources::StatusOk);
  *archive->outputStream("b.txt") << "new entry";
  // Closing turns the text gathered in the stream into an entry. A second close finds nothing left
  // to do and still reports success.
  EXPECT_EQ(archive->close("b.txt"), resources::StatusOk);
  EXPECT_EQ(archive->close("b.txt"), resources::StatusOk);  // nothing pending
  EXPECT_FALSE(archive->contains("b.txt"));       // output only until buffered
  EXPECT_EQ(archive->open("b.txt", resources::kOpenRead), resources::StatusReadFailed);

  ASSERT_EQ(archive->open("a.txt", resources::kOpenRead), resources::StatusOk);
  std::string text;
  *archive->inputStream("a.txt") >> text;
  EXPECT_EQ(text, "old");

  Bytes merged;
  archive->bufferTo(merged);
  resources::ResourceArchive result(merged);
  // The order shows how merging works: written entries first, then those carried over from the
  // input.
  EXPECT_EQ(result.names(), (std::vector<std::string>{"b.txt", "a.txt"}));
  EXPECT_EQ(readEntry(result, "b.txt"), "new entry");
  EXPECT_EQ(readEntry(result, "a.txt"), "old");

  // Finalised: no more entries, a second buffering leaves the vector alone.
  EXPECT_EQ(archive->addEntry("c.txt", "x"), resources::StatusWriteFailed);
  // Filled beforehand, so that any write to the vector would be noticed.
  Bytes again{1, 2, 3};
  archive->bufferTo(again);
  EXPECT_EQ(again, (Bytes{1, 2, 3}));
}

TEST(ResourceArchive, EmptyOutputIsAValidEmptyArchive) {
  resources::ResourceArchive empty;
  Bytes bytes;
  empty.bufferTo(bytes);
  // Even without entries a zip file has its end record, so the output is never zero bytes long.
  ASSERT_FALSE(bytes.empty());
  resources::ResourceArchive reread(bytes);
  EXPECT_TRUE(reread.readerOpen());
  EXPECT_TRUE(reread.names().empty());
  if (test::haveIndependentZipReader()) {
    test::TempFolder folder;
    test::writeFile(folder.path() / "empty.zip", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(test::zipEntriesIfClean(folder.path() / "empty.zip"), 0);
    // Shows that the outside checker does reject bad files, which gives the 0 above its meaning.
    test::writeFile(folder.path() / "text.zip", "not an archive");
    EXPECT_EQ(test::zipEntriesIfClean(folder.path() / "text.zip"), -1);
  }
}

TEST(ResourceArchive, StoredEntriesReadBackAndAreNotDeflated) {
  const std::string text(20000, 'a');
  // Indexed by the stored flag: 0 holds the deflated archive and 1 the stored one.
  Bytes sizes[2];
  for (bool stored : {false, true}) {
    resources::ResourceArchive writer;
    writer.setStoredEntries(stored);
    ASSERT_EQ(writer.addEntry("long.txt", text), resources::StatusOk);
    writer.bufferTo(sizes[stored]);
    resources::ResourceArchive reread(sizes[stored]);
    EXPECT_EQ(readEntry(reread, "long.txt"), text) << "stored " << stored;
  }
  EXPECT_LT(sizes[false].size(), text.size() / 10);
  // Stored data keeps its 20000 bytes and the zip headers come on top, whereas deflating such
  // uniform text leaves less than a tenth.
  EXPECT_GT(sizes[true].size(), text.size());
}

TEST(ResourceArchive, SaveToReplacesWrittenEntriesAndCopiesTheRest) {
  test::TempFolder folder;
  const std::string first = (folder.path() / "first.zip").string();
  Bytes original = test::buildArchive({{"a.xml", "<a v='1'/>"}, {"b.bin", std::string(3000, 'b')}});
  test::writeFile(first, std::string(original.begin(), original.end()));

  auto archive = std::make_shared<resources::ResourceArchive>(first);
  EXPECT_EQ(archive->name(), first);
  tinyxml2::XMLDocument document;
  document.Parse("<a v='2'/>");
  // Differs from the existing "a.xml" only in case, so it must replace that entry, not stand
  // beside it. The new spelling is the one that remains.
  ASSERT_EQ(archive->saveXml("A.xml", document), resources::StatusOk);

  const std::string second = (folder.path() / "second.zip").string();
  ASSERT_EQ(archive->saveTo(second), resources::StatusOk);
  // After saving, the object moves on to the new file: its name, its entries and a fresh writing
  // side all belong to "second.zip".
  EXPECT_EQ(archive->name(), second);
  EXPECT_TRUE(archive->writerOpen());
  EXPECT_EQ(archive->names(), (std::vector<std::string>{"A.xml", "b.bin"}));
  EXPECT_EQ(readEntry(*archive, "b.bin"), std::string(3000, 'b'));
  tinyxml2::XMLDocument reread;
  ASSERT_EQ(archive->loadXml("a.xml", reread, 51), resources::StatusOk);
  EXPECT_STREQ(reread.RootElement()->Attribute("v"), "2");
  EXPECT_EQ(archive->find("*.bin").archive(), archive);

  if (test::haveIndependentZipReader()) {
    EXPECT_EQ(test::zipEntriesIfClean(second), 2);
  }

  // Saving over its own file again works too.
  ASSERT_EQ(archive->saveTo(), resources::StatusOk);
  // Nothing was written since the last save, so both entries come from copying the file that is
  // being replaced.
  EXPECT_EQ(archive->names(), (std::vector<std::string>{"A.xml", "b.bin"}));
}

TEST(ResourceArchive, SaveToWithoutPathFailsForMemoryArchives) {
  auto archive = test::archiveOf({{"a.txt", "x"}});
  test::CapturedLog log;
  // An archive built from memory has no path of its own to fall back on. The failed save leaves
  // both sides closed, so the object can no longer be read or written.
  EXPECT_EQ(archive->saveTo(), resources::StatusWriteFailed);
  EXPECT_NE(log.finish().find("ResourceArchive: Failed to initialize output file "),
            std::string::npos);
  EXPECT_FALSE(archive->readerOpen());
  EXPECT_FALSE(archive->writerOpen());
}

TEST(ResourceArchive, ScrambledXmlRequirement) {
  tinyxml2::XMLDocument document;
  document.Parse("<rig name='face'/>");
  auto plainWriter = std::make_shared<resources::ResourceArchive>();
  // Saving scrambles unless told otherwise, and this test needs an entry without the marker.
  plainWriter->setScrambleOnSave(false);
  ASSERT_EQ(plainWriter->saveXml("plain.ctr", document), resources::StatusOk);
  Bytes bytes;
  plainWriter->bufferTo(bytes);
  resources::ResourceArchive archive(bytes);
  EXPECT_EQ(readEntry(archive, "plain.ctr").find("obf"), std::string::npos);

  tinyxml2::XMLDocument loaded;
  EXPECT_EQ(archive.loadXml("plain.ctr", loaded, 0), resources::StatusOk);
  // A switch for the whole program, not for one archive. It is turned off again right after the
  // load, so that later tests can read plain XML.
  resources::setRequireScrambledXml(true);
  test::CapturedLog log;
  EXPECT_EQ(archive.loadXml("plain.ctr", loaded, 0), resources::StatusReadFailed);
  resources::setRequireScrambledXml(false);
  EXPECT_NE(log.finish().find("Old XML format not allowed"), std::string::npos);
}

TEST(ResourceArchive, DamagedScrambledValueFailsToLoad) {
  resources::ResourceArchive writer;
  // addEntry() stores the text as given, which allows a marker that claims scrambling over a value
  // that is not. The space and "!" cannot occur in scrambled text, so loading fails even though
  // the XML is well formed.
  ASSERT_EQ(writer.addEntry("x.ctr", "<rig name='not scrambled!' obf='true'/>"), resources::StatusOk);
  // Here the XML itself is cut off, so loading already fails in the parser.
  ASSERT_EQ(writer.addEntry("y.ctr", "<rig"), resources::StatusOk);
  Bytes bytes;
  writer.bufferTo(bytes);
  resources::ResourceArchive archive(bytes);
  test::CapturedLog log;
  tinyxml2::XMLDocument document;
  EXPECT_EQ(archive.loadXml("x.ctr", document, 0), resources::StatusReadFailed);
  EXPECT_EQ(archive.loadXml("y.ctr", document, 0), resources::StatusReadFailed);
  EXPECT_NE(log.finish().find("y.ctr XML loading failed"), std::string::npos);
}

}  // namespace
}  // namespace pavilion
