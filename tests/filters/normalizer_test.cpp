/*
 * Checks how accumulated feature statistics are read and how a filter uses them to normalise
 * frames with a running mean and variance. The statistics are built as bytes and either parsed
 * directly or offered to a resource manager, where the filter looks them up while it is being
 * constructed. They must therefore be provided before a filter is made, be it from a context alone
 * or from a small XML document. Frames then go through a harness: feed the inputs, step, take the
 * output. The fixture installs its manager as the global instance for the length of one test.
 */
#include "filters/normalizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "filters/cmvn_stats.h"
#include "support/cmvn_stats_writer.h"
#include "support/filter_harness.h"
#include "engine/resource_manager.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::filters {
namespace {

// Global statistics of 3 dimensions over 100 frames: mean (1, -2, 0.5),
// mean of squares (2, 5, 1.25), i.e. variances 1, 1, 1.
const std::vector<double> kSums = {100, -200, 50, 100, 200, 500, 125, 0};
// The fourth value of kSums is the frame count: 100 / 100, -200 / 100 and 50 / 100.
const std::vector<double> kMean = {1, -2, 0.5};
// The second row over the same count: 200 / 100, 500 / 100 and 125 / 100. These quotients are
// exact in a double, so the tests can compare with equality.
const std::vector<double> kMeansq = {2, 5, 1.25};
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CmvnStats, ReadsMeansFromSumsAndCount) {
  // Two rows of 4 columns describe 3 dimensions, as the last column is taken by the count.
  std::istringstream in(test::cmvnStatsBytes(2, 4, kSums));
  const dsp::Statistics stats = readCmvnStats(in);
  EXPECT_EQ(stats.mean(), kMean);
  EXPECT_EQ(stats.meansq(), kMeansq);
}

TEST(CmvnStats, RefusesFilesThatAreNotStatistics) {
  // An empty message means that any std::runtime_error will do. The refused shapes have a third
  // row or no column besides the count; the next case has a count of 0, which would divide by
  // zero. The sum 1e300 over one frame is finite, but its square exceeds the range of a double.
  const std::pair<std::string, std::string> cases[] = {
      {test::cmvnStatsBytes(2, 4, kSums, 'X'), "This is probably not binary data.\n"},
      {test::cmvnStatsBytes(3, 4, std::vector<double>(12, 1.0)),
       "Specified file probably did not contain stats.\n"},
      {test::cmvnStatsBytes(2, 1, {5, 5}), "Specified file probably did not contain stats.\n"},
      {test::cmvnStatsBytes(2, 4, {1, 2, 3, 0, 1, 2, 3, 0}),
       "Specified file probably did not contain stats.\n"},
      // Statistics that are not finite, or whose square is not.
      {test::cmvnStatsBytes(2, 4, {100, kNan, 50, 100, 200, 500, 125, 0}),
       "Specified file holds statistics that are not finite.\n"},
      {test::cmvnStatsBytes(2, 4, {100, -200, 50, 100, 200, kInf, 125, 0}),
       "Specified file holds statistics that are not finite.\n"},
      {test::cmvnStatsBytes(2, 4, {100, -200, 1e300, 1, 200, 500, 125, 0}),
       "Specified file holds statistics that are not finite.\n"},
      {std::string(120, 'k'), "File does not contain binary data.\n"},
      {"", ""},
      {test::cmvnStatsBytes(2, 4, kSums).substr(0, 40), ""},
  };
  for (const auto& [bytes, message] : cases) {
    std::istringstream in(bytes);
    try {
      readCmvnStats(in);
      // Reached only if the reader did not throw.
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const std::runtime_error& e) {
      if (!message.empty()) {
        EXPECT_EQ(e.what(), message);
      }
    }
  }
}

class NormalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is also the file extension under which load() below stores its document.
    engine::ResourceManager::registerFilter<Normalizer>("rt_norm");
    manager_ = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);
  }
  // Clears the global instance, so that no later test finds this manager and the statistics
  // offered to it.
  void TearDown() override { pavilion::resources::ResourceManager::setInstance(nullptr); }

  // Makes the statistics findable as "*.cmvn_stats" through an archive.
  void provideStats(const std::string& bytes) {
    test::offerEntries(*manager_, {{"voice.cmvn_stats", bytes}});
  }

  std::unique_ptr<Normalizer> load(const std::string& attributes) {
    const auto file = folder_.path() / "voice.rt_norm";
    // The temporary stream is closed at the end of the statement, so the document is complete on
    // disk before the manager opens it.
    std::ofstream(file) << "<rt_norm " << attributes << "/>";
    auto filter = manager_->load<engine::Filter>(file.string());
    // Ownership moves to the returned pointer. A null filter stays null through the cast, which is
    // how tests see that no filter was made.
    return std::unique_ptr<Normalizer>(dynamic_cast<Normalizer*>(filter.release()));
  }

  // The calling thread's groups (the statistics offered), as an engine
  // context.
  engine::EngineContext context() const { return engine::EngineContext::of(manager_->threadContext()); }

  // Declared before the manager and hence destroyed after it.
  test::TempFolder folder_;
  std::shared_ptr<engine::ResourceManager> manager_;
};

TEST_F(NormalizerTest, TakesItsDimensionFromTheStatisticsAndDefaultsWithoutADocument) {
  provideStats(test::cmvnStatsBytes(2, 4, kSums));
  Normalizer norm(context());
  ASSERT_TRUE(norm.valid());
  // These are the defaults of a filter made without a document: windows of 10000 and 600 frames,
  // with variance normalisation on.
  EXPECT_EQ(norm.maxWindow(), 10000);
  EXPECT_EQ(norm.minWindow(), 600);
  EXPECT_TRUE(norm.normalizeVariance());
  ASSERT_EQ(norm.inputs().size(), 2u);
  EXPECT_EQ(norm.inputs()[0]->name(), "norm_activation_input");
  EXPECT_EQ(norm.inputs()[0]->dimension(), 1);
  EXPECT_EQ(norm.inputs()[1]->name(), "unnormalized_input");
  EXPECT_EQ(norm.inputs()[1]->dimension(), 3);
  ASSERT_EQ(norm.outputs().size(), 1u);
  EXPECT_EQ(norm.outputs()[0]->name(), "normalized_output");
  EXPECT_EQ(norm.outputs()[0]->dimension(), 3);
  EXPECT_EQ(norm.path().extension(), "rt_norm");
}

TEST_F(NormalizerTest, ReadsItsWindowsFromTheDocument) {
  provideStats(test::cmvnStatsBytes(2, 4, kSums));
  // Attributes left out of a document do not fall back to the defaults seen above; they become 0
  // or false.
  auto norm = load(R"(max_window="500" min_window="100")");
  ASSERT_NE(norm, nullptr);
  EXPECT_EQ(norm->maxWindow(), 500);
  EXPECT_EQ(norm->minWindow(), 100);
  EXPECT_FALSE(norm->normalizeVariance());  // absent from a document: false
  // A document naming only the variance leaves both windows at 0: refused.
  EXPECT_THROW(load(R"(normalize_variance="true")"), std::runtime_error);
}

TEST_F(NormalizerTest, MissingOrMalformedStatisticsMakeNoFilter) {
  // Nothing has been offered yet, so this part has to come before provideStats. Constructed
  // directly, the filter is invalid and has no pins; loaded from a document, it comes back as null
  // and not as an exception.
  EXPECT_FALSE(Normalizer(context()).valid());
  EXPECT_TRUE(Normalizer(context()).inputs().empty());
  EXPECT_EQ(load(R"(max_window="500" min_window="100")"), nullptr);

  provideStats(test::cmvnStatsBytes(2, 4, kSums, 'X'));
  EXPECT_FALSE(Normalizer(context()).valid());
}

TEST_F(NormalizerTest, NonFiniteStatisticsMakeNoFilterWithALoggedReason) {
  provideStats(test::cmvnStatsBytes(2, 4, {100, -200, kNan, 100, 200, 500, 125, 0}));
  // The capture must start before the filter is constructed, because that is when the reason is
  // logged.
  test::CapturedLog log;
  Normalizer norm(context());
  EXPECT_FALSE(norm.valid());
  EXPECT_TRUE(norm.inputs().empty());
  EXPECT_NE(log.finish().find("Specified file holds statistics that are not finite."), std::string::npos)
      << log.finish();
}

TEST_F(NormalizerTest, RefusesWindowsBeyondTheirBoundsBeforeAllocating) {
  provideStats(test::cmvnStatsBytes(2, 4, kSums));
  // The values run from 360001 to the largest 32-bit integer. The statistics and min_window are
  // good, so the error has to name max_window.
  for (const char* maxWindow : {"360001", "2000000000", "2147483647"}) {
    try {
      load(std::string("min_window=\"600\" max_window=\"") + maxWindow + "\"");
      ADD_FAILURE() << maxWindow << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("\"max_window\""), std::string::npos) << e.what();
    }
  }
}

TEST_F(NormalizerTest, FadesThePriorAndHonoursTheActivationThreshold) {
  provideStats(test::cmvnStatsBytes(2, 4, kSums));
  Normalizer norm(context());
  test::FilterHarness harness(norm);
  const std::vector<float> x = {3.0f, 0.0f, -1.5f};

  // 0.49 keeps the frame out: normalised against the prior alone.
  harness.feed("norm_activation_input", {0.49f});
  harness.feed("unnormalized_input", x);
  harness.step();
  auto blocked = harness.take("normalized_output");
  ASSERT_NE(blocked, nullptr);
  // With the prior alone the variances are 1, so the result is just x minus the mean: 2, 2 and -2.
  // The 1e-16 under the root has no visible effect at this size.
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(blocked->values[i], (x[i] - kMean[i]) / std::sqrt(1.0 + 1e-16), 1e-5);

  // 0.5 lets it in: one six-hundredth of the prior is replaced by the frame.
  harness.feed("norm_activation_input", {0.5f});
  harness.feed("unnormalized_input", x);
  harness.step();
  auto updated = harness.take("normalized_output");
  ASSERT_NE(updated, nullptr);
  for (int i = 0; i < 3; ++i) {
    // The frame enters the statistics before it is normalised itself. For channel 0 the mean is
    // (599 * 1 + 3) / 600 = 1.00333 and the mean of squares (599 * 2 + 9) / 600 = 2.01167. That
    // leaves a variance of about 1.00499 and an output of about 1.9917.
    const double mean = 599.0 / 600 * kMean[i] + x[i] / 600.0;
    const double meansq = 599.0 / 600 * kMeansq[i] + x[i] * x[i] / 600.0;
    EXPECT_NEAR(updated->values[i], (x[i] - mean) / std::sqrt(meansq - mean * mean + 1e-16), 1e-5);
  }
}

TEST_F(NormalizerTest, DroppingLeavesTheStatisticsAndResetRestoresThePrior) {
  provideStats(test::cmvnStatsBytes(2, 4, kSums));
  auto norm = load(R"(max_window="4" min_window="2" normalize_variance="false")");
  ASSERT_NE(norm, nullptr);
  // Dropping has to be allowed on the filter; the flag on the second frame below then marks that
  // frame as dropped.
  norm->setAllowFrameDropping(true);
  test::FilterHarness harness(*norm);

  harness.feed("unnormalized_input", {10, 10, 10});
  harness.step();
  harness.take("normalized_output");
  // auto makes a copy, so the later comparison is with the state after one frame and not with the
  // live statistics.
  const auto afterOne = norm->statistics()->running().mean();

  harness.feed("unnormalized_input", {50, 50, 50}, true);
  harness.step();
  auto dropped = harness.take("normalized_output");
  ASSERT_NE(dropped, nullptr);
  EXPECT_TRUE(dropped->dropped);
  // A dropped frame still produces an output of the full dimension, filled with zeros and flagged,
  // so that later stages keep their frame count.
  EXPECT_EQ(dropped->values, std::vector<float>(3, 0.0f));
  EXPECT_EQ(norm->statistics()->running().mean(), afterOne);

  norm->reset();
  // After a reset the mean is exactly that of the file, with no trace of the frame of tens.
  EXPECT_EQ(norm->statistics()->running().mean(), kMean);
}

TEST_F(NormalizerTest, FitsAFrameOfAnotherDimensionToItsInput) {
  provideStats(test::cmvnStatsBytes(2, 4, kSums));
  Normalizer norm(context());
  test::FilterHarness harness(norm);
  // Nameless pins connect at any dimension; the filter still normalises
  // exactly the statistics' three channels.
  harness.feed("unnormalized_input", std::vector<float>(5, 1.0f));
  EXPECT_NO_THROW(harness.step());
  auto out = harness.take("normalized_output");
  ASSERT_NE(out, nullptr);
  // Five values went in and three come out; just the size is checked here, not the normalised
  // values.
  EXPECT_EQ(out->values.size(), 3u);
}

}  // namespace
}  // namespace pavilion::filters
