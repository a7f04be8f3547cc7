// Character scale settings: defaults without a file, each attribute read
// over its default, written back with six decimals, and files with values
// that cannot scale anything refused with a logged reason.

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "data/character_scale_settings.h"
#include "resources/resource_manager.h"
#include "support/comma_locale.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::test {
namespace {

using Values = std::array<double, 5>;

// Writes one-element XML files into a temporary folder, loads them through the resource manager
// and compares the five numbers as one array. The manager picks the class by file extension, so
// the fixture registers "scale" before a test loads anything. A refused file comes back as a null
// pointer, with the reason in the log.
Values valuesOf(const data::CharacterScaleSettings& s) {
  return {s.speech_magnitude, s.speech_speed, s.expression_magnitude, s.expression_magnitude_min,
          s.expression_magnitude_max};
}

class ScaleSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    resources::ResourceManager::registerType("scale", [] { return std::make_unique<data::CharacterScaleSettings>(); });
  }
  // The unnamed stream closes at the end of its statement, so the text is on disk before the
  // manager reads it. A second call overwrites the same file.
  std::unique_ptr<data::CharacterScaleSettings> load(const std::string& attributes) {
    const auto file = folder_.path() / "face.scale";
    std::ofstream(file) << "<character_scale_settings pavilion_version=\"51\" " << attributes << "/>";
    return resources::ResourceManager::instance()->load<data::CharacterScaleSettings>(file.string());
  }
  TempFolder folder_;
};

TEST_F(ScaleSettings, DefaultsWithoutAFile) {
  // The pattern names no file, yet the result is a usable object that holds the defaults.
  auto settings = resources::ResourceManager::instance()->load<data::CharacterScaleSettings>("*.scale");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(valuesOf(*settings), (Values{0.85, 1.6, 1.0, 0.5, 2.0}));
}

TEST_F(ScaleSettings, ReadsEachAttributeOverItsDefault) {
  const CommaLocale comma;  // numbers read the same under a decimal-comma locale
  auto settings = load(R"(speech_speed="2")");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(valuesOf(*settings), (Values{0.85, 2.0, 1.0, 0.5, 2.0}));
  // This load starts from the defaults again: speech_speed is 1.6, not the 2 of the load before. A
  // minimum of exactly 0 is accepted.
  settings = load(R"(speech_magnitude="0.5" expression_magnitude="1.25" expression_magnitude_min="0" )"
                  R"(expression_magnitude_max="3.5")");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(valuesOf(*settings), (Values{0.5, 1.6, 1.25, 0.0, 3.5}));
}

TEST_F(ScaleSettings, SavesAndLoadsTheSameValues) {
  auto settings = load(R"(expression_magnitude="1.25")");
  const auto saved = folder_.path() / "saved.scale";
  std::ofstream(saved) << "";
  // Saving goes to the object's own path, so the path is changed first and face.scale stays as it
  // was.
  settings->path().setPath(saved.string());
  ASSERT_EQ(settings->save(), resources::StatusOk);
  std::ifstream in(saved);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(text.find(R"(expression_magnitude="1.250000")"), std::string::npos) << text;
  auto again = resources::ResourceManager::instance()->load<data::CharacterScaleSettings>(saved.string());
  ASSERT_NE(again, nullptr);
  // Exact comparison works because six decimals are enough for these values: 0.85 is written as
  // 0.850000 and reads back as the same double.
  EXPECT_EQ(valuesOf(*again), valuesOf(*settings));
}

TEST_F(ScaleSettings, RefusesValuesThatCannotScale) {
  struct Case {
    const char* attributes;
    const char* logged;
  };
  // 1e999 is too large for a double and counts as not finite. In the last case 3 and 2 are each
  // valid alone; the pair is refused because the minimum exceeds the maximum.
  const Case cases[] = {
      {R"(expression_magnitude="nan")", "expression_magnitude must be a finite number of at least 0"},
      {R"(speech_speed="inf")", "speech_speed must be a finite number of at least 0"},
      {R"(expression_magnitude_max="1e999")", "expression_magnitude_max must be a finite number"},
      {R"(speech_magnitude="-1")", "speech_magnitude must be a finite number of at least 0"},
      {R"(expression_magnitude_min="3" expression_magnitude_max="2")", "expression_magnitude_min is above"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a message of an earlier case from satisfying this one.
    CapturedLog log;
    EXPECT_EQ(load(c.attributes), nullptr) << c.attributes;
    EXPECT_NE(log.finish().find(c.logged), std::string::npos) << c.attributes;
  }
}

}  // namespace
}  // namespace pavilion::test
