// data.js of the viewer page: every string stays inside its literal and its
// script whatever it holds, the values come out channel by channel with a
// value that is not finite as null, and the waveform's peaks cover the audio
// bucket by bucket. The JSON part is read back with a JSON parser.

#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "page_data.h"

namespace vx_animate {
namespace {

using boost::property_tree::ptree;

ptree parsed(const std::string& script) {
  const std::string prefix = "window.VX_ANIMATION = ";
  const auto at = script.find(prefix);
  const auto end = script.rfind(';');
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(script.substr(end), ";\n");
  std::istringstream json(script.substr(at + prefix.size(), end - at - prefix.size()));
  ptree tree;
  boost::property_tree::read_json(json, tree);
  return tree;
}

std::vector<std::string> items(const ptree& array) {
  std::vector<std::string> out;
  for (const auto& [key, value] : array) out.push_back(value.data());
  return out;
}

TEST(PageData, StringsStayInsideTheirLiteralAndTheScript) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const std::vector<Case> cases{
      {"jaw.rx", "\"jaw.rx\""},
      {"say \"a\\b\"", "\"say \\\"a\\\\b\\\"\""},
      {"line\nbreak\ttab", "\"line\\u000abreak\\u0009tab\""},
      {"</script><script>alert(1)</script>", "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
      {"a&b", "\"a\\u0026b\""},
      {"sep\xE2\x80\xA8par\xE2\x80\xA9", "\"sep\\u2028par\\u2029\""},
      {"caf\xC3\xA9 \xE2\x80\x94 ok", "\"caf\xC3\xA9 \xE2\x80\x94 ok\""},  // other UTF-8 unchanged
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scriptString(c.text), c.literal) << c.text;
    // Read back by a JSON parser, the literal is the text again.
    std::istringstream json("{\"k\":" + scriptString(c.text) + "}");
    ptree tree;
    boost::property_tree::read_json(json, tree);
    EXPECT_EQ(tree.get<std::string>("k"), c.text);
  }
}

TEST(PageData, ValuesComeOutChannelByChannel) {
  Animation animation;
  animation.channels = {"blendshapes.jaw_open", "jaw.rx", "odd\"name</script>"};
  animation.timesMs = {16.5, 33.25};
  animation.rows = {{0.25f, -0.0f, std::numeric_limits<float>::quiet_NaN()},
                    {0.5f, 8.125f}};  // a short row: its missing value is null
  animation.sample_rate = 1000;
  const ptree tree = parsed(pageData(animation, "speech \"one\".wav"));

  EXPECT_EQ(tree.get<std::string>("title"), "speech \"one\".wav");
  EXPECT_EQ(items(tree.get_child("times_ms")), (std::vector<std::string>{"16.5", "33.25"}));
  EXPECT_EQ(items(tree.get_child("channels")), animation.channels);
  std::vector<std::vector<std::string>> columns;
  for (const auto& [key, column] : tree.get_child("values")) columns.push_back(items(column));
  EXPECT_EQ(columns, (std::vector<std::vector<std::string>>{{"0.25", "0.5"}, {"0", "8.125"}, {"null", "null"}}));
}

TEST(PageData, PeaksCoverTheAudioBucketByBucket) {
  Animation animation;
  animation.sample_rate = 1000;  // buckets of 10 samples at 100 per second
  animation.audio.assign(25, 0.0f);
  animation.audio[3] = -0.5f;
  animation.audio[4] = 0.25f;
  animation.audio[12] = std::numeric_limits<float>::infinity();  // left out
  animation.audio[13] = 0.1234f;
  animation.audio[24] = 3.0f;  // held to 1
  const ptree audio = parsed(pageData(animation, "t")).get_child("audio");
  EXPECT_EQ(audio.get<std::string>("file"), "audio.wav");
  EXPECT_EQ(audio.get<int>("sample_rate"), 1000);
  EXPECT_DOUBLE_EQ(audio.get<double>("duration_s"), 0.025);
  EXPECT_EQ(audio.get<int>("peaks_per_second"), kPeaksPerSecond);
  EXPECT_EQ(items(audio.get_child("peaks")), (std::vector<std::string>{"0.5", "0.123", "1"}));
}

TEST(PageData, AnEmptyAnimationIsStillAWellFormedTable) {
  const ptree tree = parsed(pageData(Animation{}, "empty"));
  EXPECT_TRUE(tree.get_child("times_ms").empty());
  EXPECT_TRUE(tree.get_child("channels").empty());
  EXPECT_TRUE(tree.get_child("audio.peaks").empty());
  EXPECT_EQ(tree.get<int>("audio.sample_rate"), 0);
}

}  // namespace
}  // namespace vx_animate
