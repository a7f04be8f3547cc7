/*
 * Feeds 10 ms blocks of recorded speech into MFCCExtractor through a filter harness and compares
 * the frames it writes with a separately computed reference. Most cases rest on one piece of
 * arithmetic: an analysis window is 400 samples, a step brings 160, so the third step completes
 * the first window. The later cases load the filter from small XML files through a process-wide
 * resource manager and check which attributes are accepted. Bad settings surface at two moments:
 * most are refused while loading, while a bad preemphasis shows only when a window is analysed.
 */
#include "filters/mfcc_extractor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "support/filter_harness.h"
#include "support/reference_mfcc.h"
#include "support/speech_sample.h"
#include "engine/resource_manager.h"
#include "support/temp_folder.h"

namespace pavilion::filters {
namespace {

// Speech starts after a short pause; take 10 ms steps from the middle.
std::vector<float> speechStep(int step) {
  // The recording is loaded on the first call and shared by all later ones.
  static const auto speech = test::loadSpeech16k();
  // Step 2, for example, covers samples 8320 to 8479, so consecutive step numbers join without gap
  // or overlap.
  const auto start = speech.begin() + 8000 + 160 * step;
  return {start, start + 160};
}

// The tolerance is relative above magnitude 1 and absolute below it: an expected -20 allows 2e-4,
// an expected 0.01 allows 1e-5. A size mismatch ends only this helper, so the calling test carries
// on.
void expectClose(const std::vector<float>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t j = 0; j < expected.size(); ++j)
    EXPECT_NEAR(actual[j], expected[j], 1e-5 * std::max(1.0, std::abs(expected[j]))) << j;
}

// The reference MFCC of the first window: steps 0 to 2, samples 0 to 399.
std::vector<double> firstWindowReference(double gain = 1.0) {
  std::vector<double> samples;
  for (int s = 0; s < 3; ++s)
    for (float v : speechStep(s)) samples.push_back(v * gain);
  // Three steps hold 480 samples; the last 80 belong to later windows and are cut off.
  samples.resize(400);
  return test::referenceMfcc(samples);
}

TEST(MFCCExtractor, HasItsPinsAndTypeWord) {
  MFCCExtractor mfcc;
  ASSERT_TRUE(mfcc.valid());
  ASSERT_EQ(mfcc.inputs().size(), 2u);
  EXPECT_EQ(mfcc.inputs()[0]->name(), "attenuate");
  EXPECT_EQ(mfcc.inputs()[0]->dimension(), 1);
  EXPECT_EQ(mfcc.inputs()[1]->name(), "audio");
  EXPECT_EQ(mfcc.inputs()[1]->dimension(), 160);
  ASSERT_EQ(mfcc.outputs().size(), 1u);
  EXPECT_EQ(mfcc.outputs()[0]->name(), "mfcc");
  EXPECT_EQ(mfcc.outputs()[0]->dimension(), 13);
  EXPECT_FALSE(mfcc.outputs()[0]->flexible());
  EXPECT_EQ(mfcc.path().extension(), "rt_mfcc");
}

TEST(MFCCExtractor, WritesTheFirstFrameOnTheThirdStepThenOnePerStep) {
  MFCCExtractor mfcc;
  test::FilterHarness harness(mfcc);
  // Two steps buffer 320 samples, short of the 400 a window needs, so the output pin must stay
  // empty.
  for (int s = 0; s < 2; ++s) {
    harness.feed("audio", speechStep(s));
    harness.step();
    EXPECT_EQ(harness.take("mfcc"), nullptr) << "step " << s;
  }
  harness.feed("audio", speechStep(2));
  harness.step();
  auto first = harness.take("mfcc");
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->dropped);
  expectClose(first->values, firstWindowReference());

  harness.feed("audio", speechStep(3));
  harness.step();
  auto second = harness.take("mfcc");
  ASSERT_NE(second, nullptr);
  std::vector<double> samples;
  // The window moves on by one step, so the second one starts at step 1 and again keeps 400 of 480
  // samples.
  for (int s = 1; s < 4; ++s)
    for (float v : speechStep(s)) samples.push_back(v);
  samples.resize(400);
  expectClose(second->values, test::referenceMfcc(samples));
  // Four steps bring 640 samples, which hold windows at 0 and 160; a third would need 720.
  EXPECT_EQ(harness.take("mfcc"), nullptr);
}

TEST(MFCCExtractor, AttenuateScalesTheAudioWhenConnected) {
  MFCCExtractor mfcc;
  test::FilterHarness harness(mfcc);
  for (int s = 0; s < 3; ++s) {
    harness.feed("attenuate", {0.5f});
    harness.feed("audio", speechStep(s));
    harness.step();
  }
  auto halved = harness.take("mfcc");
  ASSERT_NE(halved, nullptr);
  // Unscaled reference, used to check how the result moves as well as its absolute values.
  const auto reference = firstWindowReference();
  expectClose(halved->values, firstWindowReference(0.5));
  // Halving the samples quarters every energy: only coefficient 0 (the log
  // energy) moves, by ln 4.
  EXPECT_NEAR(halved->values[0], reference[0] - std::log(4.0), 1e-4);
  // A gain adds the same constant to the log of each mel band, and the cosine transform cancels a
  // constant in the coefficients above 0.
  for (std::size_t j = 1; j < reference.size(); ++j)
    EXPECT_NEAR(halved->values[j], reference[j], 1e-4 * std::max(1.0, std::abs(reference[j])));
}

TEST(MFCCExtractor, ConnectedAttenuateWithoutAFrameSilencesTheStep) {
  MFCCExtractor mfcc;
  test::FilterHarness harness(mfcc);
  // Connects the pin but never feeds it. That differs from leaving it unconnected, as the earlier
  // tests do, where the audio passes at full scale.
  harness.connect("attenuate");
  for (int s = 0; s < 3; ++s) {
    harness.feed("audio", speechStep(s));
    harness.step();
  }
  auto silent = harness.take("mfcc");
  ASSERT_NE(silent, nullptr);
  // Silence still gives a finite log energy: ln(1e-20) is about -46.05. The other coefficients
  // come out as zero.
  EXPECT_FLOAT_EQ(silent->values[0], static_cast<float>(std::log(1e-20)));
  for (std::size_t j = 1; j < silent->values.size(); ++j) EXPECT_NEAR(silent->values[j], 0.0, 1e-5);
}

TEST(MFCCExtractor, DropsAStepWithoutFramingItsAudio) {
  MFCCExtractor mfcc;
  mfcc.setAllowFrameDropping(true);
  test::FilterHarness harness(mfcc);
  harness.feed("audio", speechStep(0));
  harness.step();
  // The third argument marks the frame as dropped. Its audio comes from far along the recording,
  // so if any of it reached the framer the first window would no longer match the reference.
  harness.feed("audio", speechStep(99), true);
  harness.step();
  // The dropped frame appears at once, although only 160 samples are buffered and no window is
  // complete. It has the normal 13 values, all zero.
  auto dropped = harness.take("mfcc");
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->dropped);
  EXPECT_EQ(dropped->values, std::vector<float>(13, 0.0f));
  // Steps 1 and 2 join directly onto step 0, giving 480 buffered samples as if the dropped step
  // had not happened.
  for (int s = 1; s < 3; ++s) {
    harness.feed("audio", speechStep(s));
    harness.step();
  }
  auto first = harness.take("mfcc");
  ASSERT_NE(first, nullptr);
  expectClose(first->values, firstWindowReference());
}

TEST(MFCCExtractor, ResetStartsOverFromAnEmptyFramer) {
  MFCCExtractor mfcc;
  test::FilterHarness harness(mfcc);
  // Five steps of other audio yield three windows and leave 320 samples waiting. Without a working
  // reset, the next step alone would complete a window containing old audio. Taking the output in
  // each pass keeps these frames from being mistaken for later ones.
  for (int s = 0; s < 5; ++s) {
    harness.feed("audio", speechStep(40 + s));
    harness.step();
    harness.take("mfcc");
  }
  mfcc.reset();
  for (int s = 0; s < 3; ++s) {
    harness.feed("audio", speechStep(s));
    harness.step();
  }
  auto first = harness.take("mfcc");
  ASSERT_NE(first, nullptr);
  expectClose(first->values, firstWindowReference());
  EXPECT_EQ(harness.take("mfcc"), nullptr);
}

// Loads extractors the way an application does, from an XML file through the resource manager, so
// that attribute parsing and its errors are covered.
class MFCCConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResourceManager::registerFilter<MFCCExtractor>("rt_mfcc");
    manager_ = std::make_shared<engine::ResourceManager>();
    // The instance is global, which is why TearDown clears it again before another test can run.
    pavilion::resources::ResourceManager::setInstance(manager_);
  }
  void TearDown() override { pavilion::resources::ResourceManager::setInstance(nullptr); }

  // Returns null when the manager yields no filter, since a dynamic_cast of null is null;
  // exceptions thrown while loading pass through to the test.
  std::unique_ptr<MFCCExtractor> load(const std::string& attributes) {
    const auto file = folder_.path() / "voice.rt_mfcc";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // manager opens the file.
    std::ofstream(file) << "<rt_mfcc " << attributes << "/>";
    auto filter = manager_->load<engine::Filter>(file.string());
    return std::unique_ptr<MFCCExtractor>(dynamic_cast<MFCCExtractor*>(filter.release()));
  }

  test::TempFolder folder_;
  std::shared_ptr<engine::ResourceManager> manager_;
};

TEST_F(MFCCConfiguration, ReadsIntegerAttributesByTheirLeadingNumber) {
  auto mfcc = load(R"(sample_rate="22050" frame_shift_ms="12.5" num_mfcc="20" preemph="0.9")");
  ASSERT_NE(mfcc, nullptr);
  EXPECT_EQ(mfcc->settings().frameShiftMs, 12);
  EXPECT_EQ(mfcc->settings().preemph, 0.9);
  // 22050 / 100 is 220.5, cut to 220: the pin takes 10 ms of audio. It does not follow the frame
  // shift, as 12 ms would be 264 samples.
  EXPECT_EQ(mfcc->inputs()[1]->dimension(), 220);
  EXPECT_EQ(mfcc->outputs()[0]->dimension(), 20);
}

TEST_F(MFCCConfiguration, RefusesConfigurationsThatCannotWork) {
  // Each message is a fragment to find in the error text; the quoted ones prove that the right
  // attribute is blamed. Valid neighbours appear in the other tests: num_mfcc 20 loads while 24 is
  // refused, and floor_dbfs -80 loads while 3 and -250 are refused. "nan" needs its own case
  // because it compares false with both ends of a range.
  const std::pair<const char*, const char*> cases[] = {
      {R"(sample_rate="8000")", "Too many frequency bins requested"},
      {R"(lifter="0")", "\"lifter\""},
      {R"(frame_shift_ms="0")", "\"frame_shift_ms\""},
      {R"(num_mfcc="0")", "\"num_mfcc\""},
      {R"(num_mel="100000000")", "\"num_mel\""},
      {R"(num_mel="2147483647")", "\"num_mel\""},
      {R"(num_mel="300")", "\"num_mel\""},
      {R"(num_mfcc="24")", "\"num_mfcc\""},
      {R"(floor_dbfs="3")", "\"floor_dbfs\""},
      {R"(floor_dbfs="-250")", "\"floor_dbfs\""},
      {R"(floor_dbfs="nan")", "\"floor_dbfs\""},
      {R"(floor_dbfs="-inf")", "\"floor_dbfs\""},
  };
  for (const auto& [attributes, message] : cases) {
    try {
      load(attributes);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << attributes << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

TEST_F(MFCCConfiguration, PreemphasisAboveOneFailsAtTheFirstAnalysedWindow) {
  auto mfcc = load(R"(preemph="1.5")");
  ASSERT_NE(mfcc, nullptr);
  test::FilterHarness harness(*mfcc);
  // Loading accepts 1.5, and two steps are only buffered, so nothing has looked at the value yet.
  // The third step completes a window and triggers the check.
  for (int s = 0; s < 2; ++s) {
    harness.feed("audio", speechStep(s));
    EXPECT_NO_THROW(harness.step());
  }
  harness.feed("audio", speechStep(2));
  try {
    harness.step();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "AudioToPowerSpectrum: preemphasis parameter is not between 0 and 1.");
  }
}

TEST_F(MFCCConfiguration, ReadsTheNoiseFloorOnlyWhenGiven) {
  auto without = load(R"(num_mfcc="13")");
  ASSERT_NE(without, nullptr);
  // An absent attribute leaves the optional empty, which stays distinct from any number that could
  // be given.
  EXPECT_FALSE(without->settings().floorDbfs.has_value());
  auto with = load(R"(floor_dbfs="-80")");
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(with->settings().floorDbfs, -80.0);
}

TEST_F(MFCCConfiguration, UnreadableDocumentMakesNoFilter) {
  // The closing quote is missing, so the XML itself is malformed. That yields null, whereas a
  // readable document with a refused value throws.
  EXPECT_EQ(load(R"(sample_rate="16000)"), nullptr);
}

}  // namespace
}  // namespace pavilion::filters
