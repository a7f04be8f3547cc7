// Events saved as archives and loaded back: the layout of the archive, the
// sequences sorted into their lists, and a save of a loaded event that
// gives the same bytes again.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data/audio.h"
#include "data/categorical_time_series.h"
#include "data/event.h"
#include "data/event_entries.h"
#include "data/regular_time_series.h"
#include "data/string_sequence.h"
#include "resources/archive_packer.h"
#include "resources/resource_archive.h"
#include "support/event_types.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

// Builds an event with four kinds of sequences, saves it as an archive in a temporary folder, and
// opens it again to compare names, kinds, values and bytes. take() makes the event and named()
// gives a sequence the file name that its archive entry is built from. The sequence types must be
// registered before an archive is opened. Whether plain XML may be read is a process-wide switch,
// which the fixture sets around each test.
template <class T>
std::shared_ptr<T> named(std::shared_ptr<T> sequence, const std::string& fileName) {
  sequence->path().setFileName(fileName);
  return sequence;
}

class EventArchive : public testing::Test {
 protected:
  void SetUp() override {
    registerEventTypes();
    resources::setRequireScrambledXml(false);
  }
  // Runs even when a failed ASSERT has left the test early, so the switch that one test turns on
  // cannot make later tests refuse their plain configurations.
  void TearDown() override { resources::setRequireScrambledXml(false); }

  std::string file(const std::string& name) const { return (folder_.path() / name).string(); }

  // Frame rate 25; a regular series, segments, audio and a text.
  std::shared_ptr<data::Event> take(const std::string& name) const {
    // The file does not exist yet, and opening it still gives a valid, empty event. The checks
    // here are EXPECT because ASSERT returns without a value and cannot be used in a function that
    // returns one.
    auto event = data::Event::open(file(name));
    EXPECT_TRUE(event->valid());
    EXPECT_TRUE(event->setFrameRate(25.0));
    auto motion = named(std::make_shared<data::RegularTimeSeries>(std::vector<std::string>{"jaw", "lip"}, 100.0), "a.rts");
    // These numbers are exact in binary, so they can be compared with == after the trip through
    // the file.
    motion->appendFrame({0.5, -0.25});
    motion->appendFrame({0.125, 3.0});
    auto phones = named(std::make_shared<data::CategoricalTimeSeries>(), "b.seg");
    // Kept shorter than the motion, as is the audio with three samples at 16000 Hz, so that the
    // motion decides the event's duration.
    phones->addSegment(0.0, 0.1, {"sil", "x"});
    EXPECT_TRUE(event->addSequence(motion));
    EXPECT_TRUE(event->addSequence(phones));
    EXPECT_TRUE(event->addSequence(named(std::make_shared<data::Audio>(std::vector<float>{0.5f, -0.25f, 1e-3f}, 16000),
                                         "take.wav")));
    EXPECT_TRUE(event->addSequence(named(std::make_shared<data::String>("hello"), "note.txt")));
    return event;
  }

  TempFolder folder_;
};

TEST_F(EventArchive, SavesTheConfigurationUnscrambledThenEverySequenceNumberedInOrder) {
  auto event = take("take.zip");
  ASSERT_EQ(event->save(), resources::StatusOk);
  // The prefix is the position in the event, counted from 0 and filled up to three digits.
  EXPECT_EQ(resources::listArchive(file("take.zip")),
            (std::vector<std::string>{"_config.xml", "000_a.rts", "001_b.seg", "002_take.wav", "003_note.txt"}));
  std::string config;
  // Reads the entry straight from the archive, without the event's own loading, so the checks
  // below see the stored text.
  ASSERT_EQ(resources::ResourceArchive(file("take.zip")).extract("_config.xml", config), resources::StatusOk);
  EXPECT_NE(config.find("num_sequences=\"4\""), std::string::npos) << config;
  EXPECT_NE(config.find("frame_rate=\"25.000000\""), std::string::npos) << config;
  EXPECT_NE(config.find("pavilion_version=\"51\""), std::string::npos) << config;
  EXPECT_EQ(config.find("obf"), std::string::npos) << config;
}

TEST_F(EventArchive, LoadsEverySequenceBackInOrderWithItsNameAndKind) {
  ASSERT_EQ(take("take.zip")->save(), resources::StatusOk);
  auto loaded = data::Event::open(file("take.zip"));
  ASSERT_TRUE(loaded->valid());
  // Loading adds sequences to the event, but that must not count as a change by the user.
  EXPECT_FALSE(loaded->isModified());
  EXPECT_EQ(loaded->frameRate(), 25.0);
  // The period is in milliseconds: 1000 / 25 = 40.
  EXPECT_DOUBLE_EQ(loaded->framePeriod(), 40.0);
  ASSERT_EQ(loaded->sequences().size(), 4u);
  std::vector<std::string> names;
  for (const auto& sequence : loaded->sequences()) names.push_back(sequence->path().fullName());
  // The number prefix belongs to the archive alone: "000_a.rts" comes back as "a.rts", so saving
  // again does not stack a second prefix.
  EXPECT_EQ(names, (std::vector<std::string>{"a.rts", "b.seg", "take.wav", "note.txt"}));
  // Motion, segments and audio count as time series; the text does not.
  EXPECT_EQ(loaded->timeSeries().size(), 3u);
  ASSERT_EQ(loaded->numericalSeries().size(), 1u);
  EXPECT_EQ(loaded->signals().size(), 1u);
  ASSERT_EQ(loaded->audio().size(), 1u);
  ASSERT_EQ(loaded->lastAudio(), loaded->audio().back());
  EXPECT_EQ(loaded->lastAudio()->sampleRate(), 16000.0);
  // 0.001 would not survive 16-bit samples, where it falls between two steps (0.001 * 32768 is
  // about 32.8), so equality shows that the samples are kept as floats.
  EXPECT_EQ(loaded->lastAudio()->floatSamples(), (std::vector<float>{0.5f, -0.25f, 1e-3f}));
  const auto& motion = static_cast<const data::RegularTimeSeries&>(*loaded->numericalSeries()[0]);
  EXPECT_EQ(motion.value(1, 1), 3.0);
  // The longest series: two frames at 100 Hz.
  EXPECT_DOUBLE_EQ(loaded->duration(), 20.0);
  for (const auto& sequence : loaded->sequences()) EXPECT_EQ(sequence->owner(), loaded.get());
}

TEST_F(EventArchive, SavingALoadedEventGivesTheSameBytesLater) {
  ASSERT_EQ(take("first.zip")->save(), resources::StatusOk);
  // Entry times have a resolution of two seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  auto loaded = data::Event::open(file("first.zip"));
  ASSERT_TRUE(loaded->valid());
  // The content is already in memory; the new path keeps first.zip for the comparison.
  loaded->path().setPath(file("second.zip"));
  ASSERT_EQ(loaded->save(), resources::StatusOk);
  // The pause is longer than one step of the entry times, so a clock time stored at saving would
  // make the files differ.
  EXPECT_EQ(readFile(file("second.zip")), readFile(file("first.zip")));
}

TEST_F(EventArchive, ASequenceChangeMarksTheEventModified) {
  auto event = take("take.zip");
  ASSERT_EQ(event->saveAndMarkClean(), resources::StatusOk);
  EXPECT_FALSE(event->isModified());
  // The text was added last, so it is at index 3; the cast relies on that order. The event itself
  // is not touched and learns of the edit as the sequence's owner.
  static_cast<data::String&>(*event->sequences()[3]).setText("changed");
  EXPECT_TRUE(event->isModified());
}

TEST_F(EventArchive, RegularSeriesOfAnotherRateAreRefused) {
  auto event = take("take.zip");
  CapturedLog log;
  // The motion in the event already runs at 100 Hz and fixes the rate for regular series. The
  // refused one is not added, so the count stays at 4.
  EXPECT_FALSE(event->addSequence(named(std::make_shared<data::RegularTimeSeries>(std::vector<std::string>{"x"}, 50.0),
                                        "slow.rts")));
  EXPECT_NE(log.finish().find("runs at 50 Hz, the event's regular series at 100 Hz"), std::string::npos);
  EXPECT_EQ(event->sequences().size(), 4u);
}

TEST_F(EventArchive, FrameRatesOutsideTheRangeAreRefused) {
  auto event = data::Event::open(file("none.zip"));
  // NaN compares false with every number, so a test for too small or too large alone would let it
  // through.
  for (double rate : {0.0, -25.0, 1e-9, 2e6, std::nan("")}) {
    CapturedLog log;
    EXPECT_FALSE(event->setFrameRate(rate)) << rate;
    EXPECT_NE(log.finish().find("the frame rate"), std::string::npos) << rate;
  }
  EXPECT_EQ(event->frameRate(), data::Event::kDefaultFrameRate);
}

TEST_F(EventArchive, ReadingWhileScrambledXmlIsRequiredFindsTheOldFormat) {
  ASSERT_EQ(take("take.zip")->save(), resources::StatusOk);
  // Switched on after saving, so the archive holds a plain configuration that the load must then
  // refuse.
  resources::setRequireScrambledXml(true);
  CapturedLog log;
  auto loaded = data::Event::open(file("take.zip"));
  EXPECT_FALSE(loaded->valid());
  EXPECT_TRUE(loaded->sequences().empty());
  EXPECT_NE(log.finish().find("Old XML format not allowed"), std::string::npos);
}

TEST_F(EventArchive, IndexesFromAThousandOnHaveFourDigitsAndTheWholePrefixIsStripped) {
  EXPECT_EQ(data::sequenceEntryPrefix(7), "007_");
  EXPECT_EQ(data::sequenceEntryPrefix(1000), "1000_");
  std::map<std::string, std::string> entries{
      {"_config.xml", "<event num_sequences=\"1001\" frame_rate=\"30.000000\"/>"}};
  // The map sorts names as text, which puts "1000_" between "099_" and "100_". The event must
  // therefore order its sequences by number, not by entry order.
  for (std::size_t i = 0; i <= 1000; ++i) entries[data::sequenceEntryPrefix(i) + "s" + std::to_string(i) + ".txt"] = "t";
  const auto bytes = resources::packEntries(entries);
  writeFile(file("many.zip"), std::string(bytes.begin(), bytes.end()));
  auto loaded = data::Event::open(file("many.zip"));
  ASSERT_TRUE(loaded->valid());
  ASSERT_EQ(loaded->sequences().size(), 1001u);
  // Cutting a fixed four characters would leave "_s1000.txt" here.
  EXPECT_EQ(loaded->sequences()[1000]->path().fullName(), "s1000.txt");
  EXPECT_EQ(loaded->sequences()[999]->path().fullName(), "s999.txt");
}

}  // namespace
}  // namespace pavilion::test
