// vx-engine --event from the outside: a recorded take written as an event
// archive, processed by the program as a user starts it, and the take it
// writes back compared with what the WAV path records from the same audio.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "data/audio.h"
#include "data/event.h"
#include "data/regular_time_series.h"
#include "data/string_sequence.h"
#include "data/wav_format.h"
#include "resources/resource_archive.h"
#include "support/archive_builder.h"
#include "support/csv_table.h"
#include "support/recorded_take.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

// Writes a take as an event archive, runs the built vx-engine on it and reads back the archive the
// program leaves in its output folder. SetUp packs an engine into voice.zip, writeTake builds the
// input and run starts the program, so a test chooses only samples and arguments. The result is
// judged against a second run over a WAV file of the same samples, against a repeated save, and,
// in the parameterised suite, against the error output. These files live in one temporary folder
// per test.
class VxEngineEvent : public testing::Test {
 protected:
  void SetUp() override {
    catalog::registerBuiltinTypes();
    resources::setRequireScrambledXml(false);
    const auto bytes = buildArchive({{"voice.m.engine", kRecordingEngine}});
    writeFile(resources(), std::string(bytes.begin(), bytes.end()));
  }

  // The name does not clash with the resources namespace, because a name before :: is looked up
  // only among namespaces, types and templates.
  fs::path resources() const { return folder_.path() / "voice.zip"; }

  // The take as an event holding the audio and a note.
  fs::path writeTake(const std::vector<float>& samples, int rate, bool withAudio = true) {
    // The program keeps this file name for the archive it writes, so the tests look for take.zip
    // under the --out folder.
    const fs::path file = folder_.path() / "take.zip";
    auto event = data::Event::open(file.string());
    auto note = std::make_shared<data::String>("read aloud");
    note->path().setFileName("script.txt");
    // The order of the addSequence calls matters: the first test expects the note, then the audio,
    // then whatever the run added.
    event->addSequence(note);
    if (withAudio) {
      auto audio = std::make_shared<data::Audio>(samples, static_cast<std::uint32_t>(rate));
      audio->path().setFileName("mic.wav");
      event->addSequence(audio);
    }
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this function
    // has to return a path.
    EXPECT_EQ(event->save(), resources::StatusOk);
    return file;
  }

  ToolRun run(const std::vector<std::string>& arguments) {
    return runTool(builtTool("vx-engine"), arguments, folder_.path());
  }

  TempFolder folder_;
};

TEST_F(VxEngineEvent, WritesTheTakeBackWithWhatTheWavPathRecords) {
  const std::vector<float> samples = voicedTone(16000, 0.8);
  const fs::path take = writeTake(samples, 16000);
  const fs::path wav = folder_.path() / "mic.wav";
  // A float WAV gives both runs the same samples, with no rounding to 16 bits between them.
  writeFile(wav, data::formatFloatWav(16000, samples));

  const ToolRun byEvent = run({"--resources", resources().string(), "--engine", "m", "--event", take.string(),
                               "--out", (folder_.path() / "event-out").string()});
  ASSERT_EQ(byEvent.exitCode, 0) << byEvent.err;
  EXPECT_NE(byEvent.out.find("2 recording(s) added"), std::string::npos) << byEvent.out;
  const ToolRun byWav = run({"--resources", resources().string(), "--engine", "m", "--wav", wav.string(), "--out",
                             (folder_.path() / "wav-out").string()});
  ASSERT_EQ(byWav.exitCode, 0) << byWav.err;

  auto processed = data::Event::open((folder_.path() / "event-out" / "take.zip").string());
  ASSERT_TRUE(processed->valid());
  std::vector<std::string> names;
  for (const auto& sequence : processed->sequences()) names.push_back(sequence->path().fullName());
  EXPECT_EQ(names, (std::vector<std::string>{"script.txt", "mic.wav", "filter_1.rts", "player_motion.rts"}));
  // Exact equality, with no tolerance: the samples have to come through load and save unchanged.
  EXPECT_EQ(processed->lastAudio()->floatSamples(), samples);

  const auto* recorded = dynamic_cast<const data::RegularTimeSeries*>(processed->sequences()[2].get());
  ASSERT_NE(recorded, nullptr);
  const CsvTable reference = readCsvTable(folder_.path() / "wav-out" / "filter_1.csv");
  ASSERT_EQ(recorded->channelNames(), reference.header);
  ASSERT_EQ(static_cast<std::size_t>(recorded->length()), reference.rows.size());
  // Keeps the comparison below from passing on an empty or very short recording.
  ASSERT_GT(recorded->length(), 70);
  // The series is indexed by channel and then frame, the CSV by row and then column.
  // ASSERT_FLOAT_EQ leaves a few units in the last place.
  for (std::size_t i = 0; i < reference.rows.size(); ++i)
    for (std::size_t c = 0; c < reference.header.size(); ++c)
      ASSERT_FLOAT_EQ(static_cast<float>(recorded->value(c, static_cast<std::int32_t>(i))), reference.rows[i][c])
          << "frame " << i << " channel " << reference.header[c];
}

TEST_F(VxEngineEvent, TheTakeItWritesSavesAgainToTheSameBytes) {
  const fs::path take = writeTake(voicedTone(48000, 0.3), 48000);
  const ToolRun result = run({"--resources", resources().string(), "--engine", "m", "--event", take.string(), "--out",
                              (folder_.path() / "out").string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path written = folder_.path() / "out" / "take.zip";
  auto loaded = data::Event::open(written.string());
  ASSERT_TRUE(loaded->valid());
  // Pointing the event at a new path makes save write there, so the program's own archive stays in
  // place for the comparison.
  loaded->path().setPath((folder_.path() / "again.zip").string());
  ASSERT_EQ(loaded->save(), resources::StatusOk);
  EXPECT_EQ(readFile(folder_.path() / "again.zip"), readFile(written));
}

struct Failure {
  const char* name;
  const char* take;  // "audio", "silent" (no audio), "broken" (not an archive), "missing"
  std::vector<std::string> extra;
  const char* line;
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class VxEngineEventFailures : public VxEngineEvent, public testing::WithParamInterface<Failure> {};

TEST_P(VxEngineEventFailures, ExitWithOneLineAndTheLoggedReason) {
  const std::string kind = GetParam().take;
  // For "missing" nothing is written here, so the path names a file that does not exist.
  fs::path take = folder_.path() / "take.zip";
  if (kind == "audio" || kind == "silent") take = writeTake(voicedTone(16000, 0.1), 16000, kind == "audio");
  if (kind == "broken") writeFile(take, "not an archive");
  std::vector<std::string> arguments{"--resources", resources().string(), "--engine", "m", "--event", take.string(),
                                     "--out", (folder_.path() / "out").string()};
  // The extra arguments follow a complete command line, so in those cases they alone are the cause
  // of the refusal.
  arguments.insert(arguments.end(), GetParam().extra.begin(), GetParam().extra.end());
  const ToolRun result = run(arguments);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(GetParam().line), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
  // The input is also called take.zip but lies one folder higher, so this looks only at output.
  EXPECT_FALSE(fs::exists(folder_.path() / "out" / "take.zip"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VxEngineEventFailures,
    testing::Values(
        Failure{"NoSuchFile", "missing", {}, "vx-engine: no event file", "take.zip"},
        Failure{"NotAnArchive", "broken", {}, "cannot be loaded", "the file is not a readable archive"},
        Failure{"TakeWithoutAudio", "silent", {}, "could not process the event", "the event holds no audio"},
        Failure{"WithPackets", "audio", {"--packets", "p.bin"}, "--packets goes with --wav only", "usage"},
        Failure{"WithWavToo", "audio", {"--wav", "x.wav"}, "usage: vx-engine", "--event TAKE.zip"}));

}  // namespace
}  // namespace pavilion::test
