/*
 * Checks how Muxer joins several input pins into one output: channels with the same name are
 * blended, the others are copied through in order of first appearance. The blend functions are
 * tested alone first, then whole muxers are driven by a small rig that connects feeding pins,
 * settles the channel layout and collects the result. Configured muxers come from XML strings, and
 * the last cases cover dropped frames and the rules for pin names.
 */
#include "filters/muxer.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/resource_manager.h"
#include "support/temp_folder.h"

namespace pavilion::filters {
namespace {

using Names = std::vector<std::string>;

// The list sums to 5 and averages 5 / 4 = 1.25. With no values even "min" and "max" give 0 instead
// of an infinity.
TEST(BlendFunctions, CombineInListOrderAndGiveZeroForNothing) {
  const std::vector<float> values{3.0f, -1.0f, 4.0f, -1.0f};
  EXPECT_EQ(blendFunctionNamed("sum")(values), 5.0f);
  EXPECT_EQ(blendFunctionNamed("average")(values), 1.25f);
  EXPECT_EQ(blendFunctionNamed("min")(values), -1.0f);
  EXPECT_EQ(blendFunctionNamed("max")(values), 4.0f);
  for (const char* name : {"sum", "average", "min", "max"}) EXPECT_EQ(blendFunctionNamed(name)({}), 0.0f) << name;
  // Names are case-sensitive, and an unknown one gives an empty function that must not be called.
  EXPECT_EQ(blendFunctionNamed("Max"), nullptr);
  EXPECT_EQ(blendFunctionNamed(""), nullptr);
  // Single precision, in order: 1e8 + 1 - 1e8 loses the 1.
  EXPECT_EQ(blendFunctionNamed("sum")({1e8f, 1.0f, -1e8f}), 0.0f);
}

// Feeds a muxer from fixed-shape pins and collects its output.
class MuxRig {
 public:
  // The order matters: inputs are connected first, because the output channels are worked out from
  // their shapes, and the sink joins once the output has its dimension. The rig keeps a reference,
  // so the muxer must outlive it.
  explicit MuxRig(Muxer& muxer, const std::vector<Names>& shapes) : muxer_(muxer) {
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      auto feed = std::make_shared<engine::FloatPin>("feed", engine::Pin::Output, static_cast<int>(shapes[i].size()), shapes[i]);
      // Asking for a numbered pin creates it if needed, so the rig can feed as many inputs as
      // there are shapes.
      auto input = muxer.input_pin("input_" + std::to_string(i)).lock();
      if (!input || !feed->connect(*input)) throw std::runtime_error("cannot feed the muxer");
      feeds_.push_back(feed);
    }
    muxer.pull_input_shapes();
    muxer.propagate_dimensions();
    sink_ = std::make_shared<engine::FloatPin>("sink", engine::Pin::Input);
    if (!muxer.outputs()[0]->connect(*sink_)) throw std::runtime_error("cannot collect the muxer");
  }

  // Takes one vector per input, in pin order and as wide as that input's shape. The reader must
  // advance before the new frame becomes current.
  std::vector<float> step(const std::vector<std::vector<float>>& inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) feeds_[i]->write(std::make_unique<engine::Frame>(inputs[i]));
    muxer_.step();
    sink_->reader()->advance();
    return sink_->reader()->current()->values;
  }

 private:
  Muxer& muxer_;
  // Pins reach their peers through weak pointers, so these shared pointers keep the feeds alive.
  std::vector<std::shared_ptr<engine::Pin>> feeds_;
  std::shared_ptr<engine::Pin> sink_;
};

// Gives null for a configuration that the muxer reports as not valid.
std::unique_ptr<Muxer> configuredMuxer(const std::string& xml) {
  auto muxer = std::make_unique<Muxer>(engine::FilterConfiguration::parse(xml));
  if (!muxer->valid()) return nullptr;
  return muxer;
}

TEST(Muxer, MergesSharedNamesAndCopiesTheRest) {
  Muxer muxer;
  MuxRig rig(muxer, {{"A", "B"}, {"B", ""}});
  EXPECT_EQ(muxer.outputs()[0]->channel_names(), (Names{"A", "B", ""}));
  EXPECT_EQ(muxer.outputs()[0]->dimension(), 3);
  ASSERT_EQ(muxer.channels().size(), 3u);
  // The order counts from 1, so the third channel has 3.
  EXPECT_EQ(muxer.channels()[2].order, 3);
  // B is the default blend, "max", of 2 and 5; the unnamed channel is copied.
  EXPECT_EQ(rig.step({{1.0f, 2.0f}, {5.0f, 7.0f}}), (std::vector<float>{1.0f, 5.0f, 7.0f}));
}

// An empty name is no match for another empty name: 2 + 1 channels stay 3, even within one input.
TEST(Muxer, UnnamedChannelsNeverMerge) {
  Muxer muxer;
  MuxRig rig(muxer, {{"", ""}, {""}});
  EXPECT_EQ(muxer.outputs()[0]->dimension(), 3);
  EXPECT_EQ(rig.step({{1.0f, 2.0f}, {3.0f}}), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

TEST(Muxer, ConfiguredBlendsOverrideTheDefault) {
  auto muxer = configuredMuxer(
      "<mux pavilion_version=\"33\" default_blend_function=\"average\">"
      "<output_channel name=\"B\" blend_function=\"sum\"/>"
      "<output_channel name=\"B\" blend_function=\"min\"/>"   // a second entry for B is ignored
      "<output_channel name=\"A\" blend_function=\"sum\"/>"   // only in one input: copied
      "<output_channel name=\"C\" blend_function=\"bogus\"/>"  // none: the default applies
      "</mux>");
  ASSERT_TRUE(muxer);
  MuxRig rig(*muxer, {{"A", "B", "C"}, {"B", "C"}});
  // A is copied as 1. B is summed, 2 + 6 = 8, where the ignored "min" would give 2. C falls back
  // to the average, (4 + 8) / 2 = 6.
  EXPECT_EQ(rig.step({{1.0f, 2.0f, 4.0f}, {6.0f, 8.0f}}), (std::vector<float>{1.0f, 8.0f, 6.0f}));
}

TEST(Muxer, UnknownDefaultBlendKeepsMax) {
  auto muxer = configuredMuxer("<mux pavilion_version=\"33\" default_blend_function=\"median\"/>");
  ASSERT_TRUE(muxer);
  MuxRig rig(*muxer, {{"A"}, {"A"}});
  // The result tells the blends apart: the average would be 5, the sum 10 and the minimum 1.
  EXPECT_EQ(rig.step({{1.0f}, {9.0f}}), (std::vector<float>{9.0f}));
}

TEST(Muxer, DroppedStepWritesZerosMarkedDropped) {
  Muxer muxer;
  MuxRig rig(muxer, {{"A"}, {"B"}});
  muxer.setAllowFrameDropping(true);
  // A dropped frame on any input makes the step drop.
  muxer.inputs()[0]->reader()->clear();
  auto frame = std::make_unique<engine::Frame>(std::vector<float>{3.0f});
  frame->dropped = true;
  // The peer of an input is the rig's feed pin. Writing to it directly allows a frame marked as
  // dropped, which the rig's own step cannot send.
  muxer.inputs()[0]->peer().lock()->write(std::move(frame));
  muxer.inputs()[1]->peer().lock()->write(std::make_unique<engine::Frame>(std::vector<float>{4.0f}));
  muxer.step();
  auto sink = muxer.outputs()[0]->peer().lock();
  sink->reader()->advance();
  EXPECT_TRUE(sink->reader()->current()->dropped);
  // The valid 4 on the second input is discarded too, and the frame keeps its full width of two
  // channels.
  EXPECT_EQ(sink->reader()->current()->values, (std::vector<float>{0.0f, 0.0f}));
}

TEST(Muxer, InputPinNamesFollowTheNumberRules) {
  Muxer muxer;
  EXPECT_TRUE(muxer.input_pin("input_1").lock());
  // Asking for input_1 also creates input_0, so the numbering has no gaps.
  EXPECT_EQ(muxer.inputs().size(), 2u);
  EXPECT_EQ(muxer.inputs()[0]->name(), "input_0");
  // A missing number throws, while a negative one just finds no pin.
  EXPECT_THROW(muxer.input_pin("input_"), std::invalid_argument);
  EXPECT_FALSE(muxer.input_pin("input_-2").lock());
  EXPECT_TRUE(muxer.output_pin("output").lock());
}

}  // namespace
}  // namespace pavilion::filters
