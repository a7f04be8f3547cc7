// Event archives that do not hold what their configuration says are refused
// whole, with the reason logged: loading part of a take and saving it again
// would drop what could not be read.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/event.h"
#include "resources/archive_packer.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "support/event_types.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/wav_bytes.h"

namespace pavilion::test {
namespace {

using Entries = std::map<std::string, std::string>;

// Packs hand-made entries into archives that contradict their own configuration and expects an
// event that is invalid, empty and explained in the log. Each case goes through one parameterized
// test, which opens the file directly and then through the resource manager. config() writes the
// configuration entry with a chosen count and frame rate, as text, so that values which are no
// numbers can be stated too. A separate test covers a file that is no archive at all.
std::string config(const std::string& count, const std::string& rate = "30.000000") {
  return "<event num_sequences=\"" + count + "\" frame_rate=\"" + rate + "\" pavilion_version=\"51\"/>";
}

struct BadArchive {
  const char* name;
  Entries entries;
  // A part of the expected log text, not the whole message.
  const char* reason;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of BadArchive.
// Failures then show the case's name instead of the raw bytes of the struct.
void PrintTo(const BadArchive& bad, std::ostream* out) { *out << bad.name; }

class BadEventArchives : public testing::TestWithParam<BadArchive> {
 protected:
  // Without the types, good entries would fail to load as well; with scrambled XML required, the
  // plain configurations would be refused for their format. Either way a case would fail for the
  // wrong reason.
  void SetUp() override {
    registerEventTypes();
    resources::setRequireScrambledXml(false);
  }
};

TEST_P(BadEventArchives, AreRefusedWholeWithTheReasonLogged) {
  TempFolder folder;
  const auto bytes = resources::packEntries(GetParam().entries);
  const std::string file = (folder.path() / "take.event").string();
  writeFile(file, std::string(bytes.begin(), bytes.end()));
  CapturedLog log;
  // A failed open still returns an object, so the state is asked with valid() and not by a null
  // check.
  auto event = data::Event::open(file);
  EXPECT_FALSE(event->valid());
  EXPECT_TRUE(event->sequences().empty());
  // The list by kind must be empty too, not just the main list.
  EXPECT_TRUE(event->audio().empty());
  // The resource manager discards it.
  EXPECT_EQ(resources::ResourceManager::instance()->load<data::Event>(file), nullptr);
  const std::string& text = log.finish();
  EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
}

// Built by length because a string made from a literal would end at the first zero byte. Four
// bytes make one 32-bit sample; the stereo case needs two.
const std::string kFloat = std::string(4, '\0');

// 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits. A count above the number of other
// entries is refused by comparing the two. "GapInTheNumbers" gets past that with three entries for
// a count of 3, but valid indexes end at 2, so entry 003 is refused. "OneSequenceMissing" fails
// likewise at index 2 of 2. "0000_a.txt" has one digit more than index 0 is written with.
// 0x7fffffff is the 2147483647 bytes in the last message.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadEventArchives,
    testing::Values(
        BadArchive{"NoConfiguration", {{"000_a.txt", "x"}}, "the archive has no _config.xml"},
        BadArchive{"ConfigurationNotXml", {{"_config.xml", "<event"}}, "its _config.xml cannot be loaded"},
        BadArchive{"CountNotANumber", {{"_config.xml", config("two")}}, "\"num_sequences\" is not a count: two"},
        BadArchive{"NegativeCount", {{"_config.xml", config("-1")}}, "\"num_sequences\" is not a count: -1"},
        BadArchive{"CountBeyondInt", {{"_config.xml", config("4294967297")}}, "is not a count"},
        BadArchive{"CountBeyondTheEntries",
                   {{"_config.xml", config("999999999")}, {"000_a.txt", "x"}},
                   "names 999999999 sequences but the archive holds only 1 other entries"},
        BadArchive{"MissingSequence",
                   {{"_config.xml", config("3")}, {"000_a.txt", "x"}, {"002_c.txt", "z"}},
                   "names 3 sequences but the archive holds only 2 other entries"},
        BadArchive{"StrayEntry",
                   {{"_config.xml", config("1")}, {"000_a.txt", "x"}, {"notes.md", ""}},
                   "the entry \"notes.md\" is not a sequence of the event"},
        BadArchive{"GapInTheNumbers",
                   {{"_config.xml", config("3")}, {"000_a.txt", "x"}, {"002_c.txt", "z"}, {"003_d.txt", ""}},
                   "is sequence 3 but the configuration names 3 sequences"},
        BadArchive{"OneSequenceMissing",
                   {{"_config.xml", config("2")}, {"001_b.txt", "x"}, {"002_c.txt", "x"}},
                   "is sequence 2 but the configuration names 2"},
        BadArchive{"TwoEntriesForOneIndex",
                   {{"_config.xml", config("2")}, {"001_a.txt", "x"}, {"001_b.txt", "y"}},
                   "are both sequence 1"},
        BadArchive{"NumberedOtherwise", {{"_config.xml", config("1")}, {"0000_a.txt", "x"}},
                   "the entry \"0000_a.txt\" is not a sequence"},
        BadArchive{"SequenceThatDoesNotLoad",
                   {{"_config.xml", config("1")}, {"000_a.rts", "rate\n"}},
                   "Event: Could not load sequence: 000_a.rts"},
        BadArchive{"UnknownSequenceType", {{"_config.xml", config("1")}, {"000_a.xyz", "x"}},
                   "sequence 0 cannot be loaded"},
        BadArchive{"EntryThatIsNotASequence",
                   {{"_config.xml", config("1")}, {"000_a.pipe", "<pipeline/>"}},
                   "sequence 0 cannot be loaded"},
        BadArchive{"RegularSeriesOfDifferentRates",
                   {{"_config.xml", config("2")}, {"000_a.rts", "100\nx\n1\n"}, {"001_b.rts", "50\ny\n2\n"}},
                   "runs at 50 Hz, the event's regular series at 100 Hz"},
        BadArchive{"ZeroFrameRate", {{"_config.xml", config("0", "0.000000")}}, "its frame rate cannot be used"},
        BadArchive{"NegativeFrameRate", {{"_config.xml", config("0", "-30")}}, "its frame rate cannot be used"},
        BadArchive{"StereoAudio",
                   {{"_config.xml", config("1")}, {"000_take.wav", wavBytes({3, 2, 16000, 32}, kFloat + kFloat)}},
                   "the file has 2 channels; one is required"},
        BadArchive{"AudioLongerThanItsFile",
                   {{"_config.xml", config("1")}, {"000_take.wav", wavBytes({}, kFloat, 0x7fffffff)}},
                   "states 2147483647 bytes but only 4 follow"}));

TEST(BadEventFiles, AFileThatIsNotAnArchiveIsRefused) {
  // This test has no fixture, so it registers the types itself.
  registerEventTypes();
  TempFolder folder;
  const std::string file = (folder.path() / "take.event").string();
  writeFile(file, "not a zip archive");
  CapturedLog log;
  auto event = data::Event::open(file);
  EXPECT_FALSE(event->valid());
  EXPECT_NE(log.finish().find("the file is not a readable archive"), std::string::npos);
}

}  // namespace
}  // namespace pavilion::test
