// Offline processing of a recorded event by the engine: the recordings it
// adds equal what the offline runner records from the same audio (the path
// of a WAV file), the emitter's packets are decoded and their motion added,
// and events the engine cannot process are refused unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "data/audio.h"
#include "data/event.h"
#include "data/pipeline.h"
#include "data/regular_time_series.h"
#include "data/string_sequence.h"
#include "engine/engine.h"
#include "engine/offline_runner.h"
#include "engine/resource_manager.h"
#include "support/archive_builder.h"
#include "support/log_capture.h"
#include "support/recorded_take.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

using engine::Engine;

// Null means either that no series has this name or that the one found is not a regular time
// series. The pointer is borrowed from the event and must not be used after the event is gone.
const data::RegularTimeSeries* seriesNamed(const data::Event& event, const std::string& name) {
  for (const auto& series : event.numericalSeries())
    if (series->path().fullName() == name) return dynamic_cast<const data::RegularTimeSeries*>(series.get());
  return nullptr;
}

class EventProcessing : public testing::Test {
 protected:
  EventProcessing() {
    catalog::registerBuiltinTypes();
    resources::ResourceManager::setInstance(std::make_shared<engine::ResourceManager>());
    // Switched off before anything is loaded, because these tests supply their XML as plain text.
    resources::setRequireScrambledXml(false);
    resources_.add(archiveOf({{"voice.m.engine", kRecordingEngine}}));
  }

  // The recording engine, built within the character's resources.
  std::unique_ptr<engine::Engine> build() const {
    // Each call gives a separate engine from the same resources, which are passed on without being
    // moved so that a test can build twice. The settings are the defaults whatever the event
    // holds, so for a 48000 Hz recording the rate has to come from the event.
    return engine::EngineContext(resources_, engine::StreamSettings{}).load<engine::Engine>("*.m.engine");
  }

  // Gives an event holding one recording named take.wav. The check is an EXPECT because gtest's
  // ASSERT cannot be used in a function that returns a value.
  std::shared_ptr<data::Event> eventWith(std::vector<float> samples, std::uint32_t rate) {
    auto event = data::Event::open((folder_.path() / "take.zip").string());
    auto audio = std::make_shared<data::Audio>(std::move(samples), rate);
    audio->path().setFileName("take.wav");
    EXPECT_TRUE(event->addSequence(audio));
    return event;
  }

  resources::ResourceSet resources_;
  TempFolder folder_;
};

class EventProcessingRates : public EventProcessing, public testing::WithParamInterface<int> {};

TEST_P(EventProcessingRates, RecordsWhatTheOfflineRunnerRecordsFromTheSameAudio) {
  const int rate = GetParam();
  const std::vector<float> samples = voicedTone(rate, 0.75);
  auto event = eventWith(samples, static_cast<std::uint32_t>(rate));
  auto engine = build();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->process_event(*event));
  // process_event() has to leave the engine stopped, not merely idle.
  EXPECT_FALSE(engine->running());

  // A second engine produces the reference, so nothing left over from processing the event can
  // influence it.
  auto reference = build();
  ASSERT_NE(reference, nullptr);
  const auto expected = engine::runOffline(*reference, samples, rate);
  ASSERT_EQ(expected.size(), 1u);
  const data::RegularTimeSeries& want = *expected[0].series;

  // The recording is named after the filter's node number, 1.
  const data::RegularTimeSeries* got = seriesNamed(*event, "filter_1.rts");
  ASSERT_NE(got, nullptr);
  ASSERT_EQ(got->channelNames(), want.channelNames());
  ASSERT_EQ(got->length(), want.length());
  // Guards against two series that agree because both are nearly empty. At 100 frames a second
  // 0.75 s gives about 75 frames, so more than 60 leaves room for the filter's first steps, which
  // yield none.
  ASSERT_GT(got->length(), 60);
  // Compared exactly, since both engines do the same arithmetic on the same samples and nothing
  // has been written to disk yet.
  for (std::size_t c = 0; c < want.channelCount(); ++c)
    for (std::int32_t i = 0; i < want.length(); ++i) ASSERT_EQ(got->value(c, i), want.value(c, i)) << c << "," << i;

  // Saved and loaded back, the values keep 16 digits.
  ASSERT_EQ(event->save(), resources::StatusOk);
  auto loaded = data::Event::open((folder_.path() / "take.zip").string());
  ASSERT_TRUE(loaded->valid());
  const data::RegularTimeSeries* reloaded = seriesNamed(*loaded, "filter_1.rts");
  ASSERT_NE(reloaded, nullptr);
  // The tolerance is relative for large values and absolute near zero: a value of 20 may differ by
  // 1e-14 × 21 = 2.1e-13.
  for (std::size_t c = 0; c < want.channelCount(); ++c)
    for (std::int32_t i = 0; i < want.length(); ++i)
      ASSERT_NEAR(reloaded->value(c, i), want.value(c, i), 1e-14 * (1 + std::abs(want.value(c, i))));
  // The audio gets no tolerance: its samples must come back from the saved event exactly as they
  // went in.
  EXPECT_EQ(loaded->lastAudio()->floatSamples(), samples);
}

INSTANTIATE_TEST_SUITE_P(Rates, EventProcessingRates, testing::Values(16000, 48000));

TEST_F(EventProcessing, AddsTheMotionTheEmitterSentAsAReceiverDecodesIt) {
  auto event = eventWith(voicedTone(16000, 0.5), 16000);
  auto engine = build();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->process_event(*event));
  const data::RegularTimeSeries* recorded = seriesNamed(*event, "filter_1.rts");
  // Holds the motion decoded from the emitter's packets, next to the filter's own recording of the
  // same frames.
  const data::RegularTimeSeries* played = seriesNamed(*event, "player_motion.rts");
  ASSERT_NE(recorded, nullptr);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->sampleRate(), 100.0);
  EXPECT_EQ(played->channelCount(), 13u);
  // Every recorded frame reached the emitter and the player.
  EXPECT_EQ(played->length(), recorded->length());
  // Quantised to 8 bits over -1 … 1, the played motion follows the recorded
  // frames.
  for (std::size_t c = 0; c < recorded->channelCount(); ++c)
    for (std::int32_t i = 0; i < recorded->length(); ++i)
      ASSERT_NEAR(played->value(c, i), std::clamp(recorded->value(c, i), -1.0, 1.0), 1.0 / 127) << c << "," << i;
  // The audio that was put in, the filter's recording and the decoded motion, and nothing else.
  EXPECT_EQ(event->sequences().size(), 3u);
}

struct Refusal {
  const char* name;
  std::vector<std::shared_ptr<data::Sequence>> sequences;
  const char* reason;
};

// gtest finds this function through the type's namespace and prints the case's name with it;
// otherwise it would show the bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class EventRefusals : public EventProcessing, public testing::WithParamInterface<Refusal> {};

TEST_P(EventRefusals, LeaveTheEventUnchangedWithTheReasonLogged) {
  auto event = data::Event::open((folder_.path() / "none.zip").string());
  for (const auto& sequence : GetParam().sequences) event->addSequence(sequence);
  // Counted after the case's sequences are in, so a recording added before the refusal would
  // change the number.
  const std::size_t before = event->sequences().size();
  auto engine = build();
  ASSERT_NE(engine, nullptr);
  CapturedLog log;
  EXPECT_FALSE(engine->process_event(*event));
  EXPECT_EQ(event->sequences().size(), before);
  const std::string& text = log.finish();
  EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
}

// A series with one channel and no frames, since its rate is what the refusal depends on.
std::shared_ptr<data::Sequence> series(double rate) {
  auto made = std::make_shared<data::RegularTimeSeries>(std::vector<std::string>{"x"}, rate);
  made->path().setFileName("mocap.rts");
  return made;
}

// The string case shows that holding some sequence is not enough. At 50 Hz a 10 ms step would get
// half a sample, so no frame can be formed. The last case has audio at 16000 Hz, a rate processed
// elsewhere in these tests, so its refusal is due to the series at 30 frames a second where the
// engine makes 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventRefusals,
    testing::Values(Refusal{"NoSequences", {}, "the event holds no audio"},
                    Refusal{"NoAudio", {std::make_shared<data::String>("words")}, "the event holds no audio"},
                    Refusal{"RateTheSourceDoesNotTake",
                            {std::make_shared<data::Audio>(std::vector<float>(441, 0.0f), 44100)},
                            "its audio runs at 44100"},
                    Refusal{"RateBelowOneFramePerStep", {std::make_shared<data::Audio>(std::vector<float>(5, 0.0f), 50)},
                            "its audio runs at 50"},
                    Refusal{"SeriesOfAnotherFrameRate",
                            {std::make_shared<data::Audio>(std::vector<float>(160, 0.0f), 16000), series(30.0)},
                            "its series mocap.rts runs at 30"}));

TEST_F(EventProcessing, APipelineRunsItsEngineOnTheEvent) {
  // A copy, so the pipeline's archive is added for this test without touching the fixture's set.
  // It already holds voice.m.engine, which the pipeline names without the extension.
  resources::ResourceSet resources = resources_;
  resources.add(
      archiveOf({{"offline.pipe", "<pipeline><processor type=\"engine\" config=\"voice.m\"/></pipeline>"}}));
  auto pipeline = resources::BuildContext(resources).load<data::Pipeline>("offline.pipe");
  ASSERT_NE(pipeline, nullptr);
  ASSERT_EQ(pipeline->processors().size(), 1u);
  auto event = eventWith(voicedTone(16000, 0.3), 16000);
  // The pipeline is given no engine by the test; finding both series afterwards shows that it
  // built the engine itself and ran it on this event.
  ASSERT_TRUE(pipeline->process_event(*event));
  EXPECT_NE(seriesNamed(*event, "filter_1.rts"), nullptr);
  EXPECT_NE(seriesNamed(*event, "player_motion.rts"), nullptr);
}

TEST_F(EventProcessing, TheEngineClassCodeIs25) {
  auto engine = build();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->classCode(), 25);
}

}  // namespace
}  // namespace pavilion::test
