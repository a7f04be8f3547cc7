// The filter contract: readiness, the step with its zero placeholders and
// frame dropping, shapes, commands, configuration reading and the filter
// table of the realtime resource manager.
#include "engine/filter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <variant>

#include "engine/resource_manager.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace pavilion::engine {
namespace {

using Names = std::vector<std::string>;

// Adds its two inputs (dimension 2) channel by channel; configurable scale.
class SumFilter : public Filter {
 public:
  // An invalid configuration ends the constructor before any pin is added, so a broken filter can
  // be told by its empty inputs(). The second argument of each getter is the value used when the
  // attribute is absent.
  explicit SumFilter(FilterConfiguration configuration = {}) : Filter(std::move(configuration)) {
    if (!valid()) return;
    scale = realSetting("scale", 1.0);
    count = intSetting("count", -1);
    flag = boolSetting("flag", true);
    exact = boolSetting("exact", false);
    label = stringSetting("label", "none");
    // The order of these calls fixes the indexes: "a" is input 0 and "b" is input 1, which
    // process_frame() and Rig rely on.
    add_input(std::make_shared<FloatPin>("a", Pin::Input, 2, Names{}));
    add_input(std::make_shared<FloatPin>("b", Pin::Input, 2, Names{}));
    add_output(std::make_shared<FloatPin>("sum", Pin::Output, 2, Names{}));
    add_command_name("scale");
    setTypeWord("rt_test_sum");
  }

  // Throws before it records or writes anything when fail is set, so a failed step leaves seenA
  // and seenB untouched. Indexing [0] and [1] without a size check relies on step() handing over
  // exactly two values per input, even for a missing or narrower frame.
  void process_frame() override {
    if (fail) throw std::runtime_error("step failed");
    const auto& a = inputFrame(0).values;
    const auto& b = inputFrame(1).values;
    seenA.push_back(a);
    seenB.push_back(b);
    writeOutput(0, outputs()[0]->make_frame(std::vector<float>{(a[0] + b[0]) * float(scale),
                                                                (a[1] + b[1]) * float(scale)}));
  }
  // Still writes an output frame for a dropped step, marked dropped and filled with zeros, so the
  // reader behind the filter gets one frame per step whether it was processed or dropped.
  void drop_frame() override {
    ++drops;
    writeDroppedFrames();
  }
  // get_if yields null when the variant holds another kind, so both a foreign name and a value
  // that is not a double leave scale as it was.
  void command(const std::string& name, CommandValue& value) override {
    if (const double* given = std::get_if<double>(&value); name == "scale" && given != nullptr)
      scale = *given;
  }

  double scale = 1.0;
  int count = 0;
  bool flag = false;
  bool exact = false;
  std::string label;
  bool fail = false;
  int drops = 0;
  std::vector<std::vector<float>> seenA, seenB;
};

class SourceLess : public Filter {
 public:
  SourceLess() { add_output(std::make_shared<FloatPin>("out", Pin::Output)); }
  void process_frame() override {}
  void drop_frame() override {}
};

// Stands in for the engine: it counts wake() calls and keeps events as "name=value" strings, so
// "vad" with "1" is stored as "vad=1".
struct CountingHost : FilterHost {
  void wake() override { ++wakes; }
  void deliverEvent(const Filter&, const std::string& name, const std::string& value) override {
    events.push_back(name + "=" + value);
  }
  int wakes = 0;
  std::vector<std::string> events;
};

// Feeds a SumFilter from two output pins and collects its output.
struct Rig {
  // The pins exist already, because member initialisers run before this body. Inputs are looked up
  // once by name and once by index to use both overloads; output_pin() gives a weak pointer, hence
  // the lock().
  Rig() {
    EXPECT_TRUE(a->connect(filter.input_pin("a")));
    EXPECT_TRUE(b->connect(filter.input_pin(1)));
    EXPECT_TRUE(filter.output_pin("sum").lock()->connect(result));
    filter.setEngine(&host);
  }
  // The dropped mark has to be set before the write, which gives the frame away. The values must
  // number two, the dimension of both feeding pins, or make_frame() returns null and there is
  // nothing to mark.
  void feed(std::shared_ptr<FloatPin>& pin, std::vector<float> values, bool dropped = false) {
    auto frame = pin->make_frame(std::move(values));
    frame->dropped = dropped;
    ASSERT_TRUE(pin->write(std::move(frame)));
  }
  // advance() must come first: it makes the next queued frame the current one, which take() then
  // moves into out. Each call therefore consumes one result, in the order the filter wrote them.
  FramePtr nextResult() {
    FramePtr out;
    result->reader()->advance();
    result->reader()->take(out);
    return out;
  }
  SumFilter filter;
  CountingHost host;
  // Held by shared pointer for the life of the rig, since a connection does not keep its peer
  // alive.
  std::shared_ptr<FloatPin> a = std::make_shared<FloatPin>("a", Pin::Output, 2, Names{});
  std::shared_ptr<FloatPin> b = std::make_shared<FloatPin>("b", Pin::Output, 2, Names{});
  std::shared_ptr<FloatPin> result = std::make_shared<FloatPin>("result", Pin::Input, 2, Names{});
};

// Having an output is not enough: with no input there is nothing to wait for, and is_ready()
// answers false rather than true.
TEST(Filter, WithoutInputsItIsNeverReady) {
  SourceLess filter;
  EXPECT_FALSE(filter.is_ready());
  EXPECT_EQ(filter.minimumVersion(), 33);
}

TEST(Filter, ReadinessFollowsInputsAndBusy) {
  Rig rig;
  // A synchronised input holds the filter back until it has a frame, so with both set, feeding
  // only "a" is not enough.
  rig.filter.inputs()[0]->reader()->setSynchronised(true);
  rig.filter.inputs()[1]->reader()->setSynchronised(true);
  EXPECT_FALSE(rig.filter.is_ready());
  rig.feed(rig.a, {1, 2});
  EXPECT_FALSE(rig.filter.is_ready());
  rig.feed(rig.b, {3, 4});
  EXPECT_TRUE(rig.filter.is_ready());
  // Busy overrides waiting frames, which keeps a filter from being picked twice for the same step.
  // step() clears the mark and wakes the host once; the result is 1 + 3 = 4 and 2 + 4 = 6.
  rig.filter.mark_busy();
  EXPECT_FALSE(rig.filter.is_ready());
  rig.filter.step();
  EXPECT_FALSE(rig.filter.busy());
  EXPECT_EQ(rig.host.wakes, 1);
  EXPECT_EQ(rig.nextResult()->values, (std::vector<float>{4, 6}));
}

TEST(Filter, ReadyTestStopsAtTheFirstInputThatIsNotReady) {
  Rig rig;
  rig.filter.inputs()[0]->reader()->setSynchronised(true);
  // Only input 1 gets a frame, so input 0, synchronised and empty, is the sole reason for the
  // refusal. Asking a reader can change its state, which is why the order of the questions
  // matters.
  rig.feed(rig.b, {1, 1});
  EXPECT_FALSE(rig.filter.is_ready());
  // The unsynchronised second input was not asked, so it is not primed yet.
  EXPECT_FALSE(rig.filter.inputs()[1]->reader()->primed());
}

TEST(Filter, MissingInputFramesBecomeZeroFrames) {
  Rig rig;
  rig.feed(rig.a, {1, 2});
  // step() is called without is_ready(), as it does not test readiness itself. Input "b" has no
  // frame and is read as {0, 0}, so the sum is just {1, 2}.
  rig.filter.step();
  ASSERT_EQ(rig.filter.seenB.size(), 1u);
  EXPECT_EQ(rig.filter.seenB[0], (std::vector<float>{0, 0}));
  EXPECT_EQ(rig.nextResult()->values, (std::vector<float>{1, 2}));
}

TEST(Filter, FramesOfAnotherWidthAreFittedToThePin) {
  Rig rig;
  // Nameless pins of different widths are compatible, so such frames can
  // arrive; the filter still sees exactly two values per input.
  auto narrow = std::make_shared<FloatPin>("narrow", Pin::Output, 1, Names{});
  auto wide = std::make_shared<FloatPin>("wide", Pin::Output, 5, Names{});
  // These connections take the inputs over from the rig's own pins. The one value of the narrow
  // pin is padded to {1, 0}, and the five of the wide pin are cut to the first two.
  ASSERT_TRUE(narrow->connect(rig.filter.input_pin("a")));
  ASSERT_TRUE(wide->connect(rig.filter.input_pin("b")));
  narrow->write(narrow->make_filled_frame(1.0f));
  wide->write(wide->make_frame(std::vector<float>{1, 2, 3, 4, 5}));
  rig.filter.step();
  ASSERT_EQ(rig.filter.seenA.size(), 1u);
  EXPECT_EQ(rig.filter.seenA[0], (std::vector<float>{1, 0}));
  EXPECT_EQ(rig.filter.seenB[0], (std::vector<float>{1, 2}));
}

// With two frames waiting on both inputs, one step discards the older pair, {1, 1} and {3, 3}, and
// leaves one frame queued on each. The next step is no longer behind and processes 2 + 4 = 6.
TEST(Filter, BehindWithDroppingItDropsTheFirstOfTwoQueuedFrames) {
  Rig rig;
  rig.filter.setAllowFrameDropping(true);
  rig.feed(rig.a, {1, 1});
  rig.feed(rig.a, {2, 2});
  rig.feed(rig.b, {3, 3});
  rig.feed(rig.b, {4, 4});
  rig.filter.step();
  EXPECT_EQ(rig.filter.drops, 1);
  EXPECT_TRUE(rig.filter.seenA.empty());
  EXPECT_EQ(rig.filter.inputs()[0]->reader()->queued(), 1u);
  EXPECT_EQ(rig.filter.inputs()[1]->reader()->queued(), 1u);
  // The placeholder takes the place of the discarded sum in the output, so it must be read before
  // the real result of the second step.
  auto dropped = rig.nextResult();
  EXPECT_TRUE(dropped->dropped);
  EXPECT_EQ(dropped->values, (std::vector<float>{0, 0}));
  rig.filter.step();
  EXPECT_EQ(rig.filter.drops, 1);
  EXPECT_EQ(rig.nextResult()->values, (std::vector<float>{6, 6}));
}

// The same backlog as in the test before, but dropping is left at its default, off. Both pairs
// reach process_frame(), oldest first.
TEST(Filter, WithoutDroppingQueuedFramesAreProcessedOneByOne) {
  Rig rig;
  rig.feed(rig.a, {1, 1});
  rig.feed(rig.a, {2, 2});
  rig.feed(rig.b, {3, 3});
  rig.feed(rig.b, {4, 4});
  rig.filter.step();
  rig.filter.step();
  EXPECT_EQ(rig.filter.drops, 0);
  EXPECT_EQ(rig.filter.seenA, (std::vector<std::vector<float>>{{1, 1}, {2, 2}}));
}

TEST(Filter, ADroppedFrameOnAnyInputMakesTheFilterDrop) {
  Rig rig;
  rig.filter.setAllowFrameDropping(true);
  // One frame per input means no backlog, so the mark on the frame of "b" alone causes the drop,
  // although "a" is an ordinary frame.
  rig.feed(rig.a, {1, 1});
  rig.feed(rig.b, {3, 3}, true);
  rig.filter.step();
  EXPECT_EQ(rig.filter.drops, 1);
  EXPECT_TRUE(rig.nextResult()->dropped);
  // Frame dropping off: a dropped frame is processed like any other.
  rig.filter.setAllowFrameDropping(false);
  rig.feed(rig.a, {1, 1});
  rig.feed(rig.b, {3, 3}, true);
  rig.filter.step();
  EXPECT_EQ(rig.filter.drops, 1);
  // Of the two steps only the second reached process_frame(), so a single entry was recorded.
  EXPECT_EQ(rig.filter.seenA.size(), 1u);
}

// The exception leaves step() before the busy mark is cleared and the host is woken. A failed
// filter therefore stays not ready, and the caller has to deal with the error.
TEST(Filter, AFailingStepStaysBusyAndPassesTheError) {
  Rig rig;
  rig.filter.fail = true;
  rig.filter.mark_busy();
  EXPECT_THROW(rig.filter.step(), std::runtime_error);
  EXPECT_TRUE(rig.filter.busy());
  EXPECT_EQ(rig.host.wakes, 0);
}

TEST(Filter, ResetClearsTheInputs) {
  Rig rig;
  rig.feed(rig.a, {1, 1});
  rig.filter.reset();
  EXPECT_EQ(rig.filter.inputs()[0]->reader()->queued(), 0u);
}

// An unknown name or an index equal to the pin count gives an expired pointer instead of throwing.
// Ownership goes by identity: rig.a shares its name with an input of the filter and is connected
// to it, yet is not owned.
TEST(Filter, PinLookupAndOwnership) {
  Rig rig;
  EXPECT_TRUE(rig.filter.input_pin("missing").expired());
  EXPECT_TRUE(rig.filter.input_pin(2).expired());
  EXPECT_TRUE(rig.filter.output_pin(1).expired());
  EXPECT_TRUE(rig.filter.owns_pin(rig.filter.output_pin(0).lock()));
  EXPECT_FALSE(rig.filter.owns_pin(rig.a));
  EXPECT_FALSE(rig.filter.owns_pin(nullptr));
}

TEST(Filter, PinsOfTheWrongDirectionAreRefused) {
  SourceLess filter;
  EXPECT_THROW(filter.add_input(std::make_shared<FloatPin>("x", Pin::Output)), std::invalid_argument);
  EXPECT_THROW(filter.add_output(std::make_shared<FloatPin>("x", Pin::Input)), std::invalid_argument);
  EXPECT_THROW(filter.add_input(nullptr), std::invalid_argument);
  // A refused pin is not stored: there is still no input, and the one output is from the
  // constructor.
  EXPECT_EQ(filter.inputs().size(), 0u);
  EXPECT_EQ(filter.outputs().size(), 1u);
}

// Passes input 0 through; every pin flexible.
class PassFilter : public Filter {
 public:
  // Pins made without a dimension are flexible and can take on a shape; "fixed" has one channel
  // named "f", which must survive propagation.
  PassFilter() {
    add_input(std::make_shared<FloatPin>("in", Pin::Input));
    add_output(std::make_shared<FloatPin>("out", Pin::Output));
    add_output(std::make_shared<FloatPin>("fixed", Pin::Output, 1, Names{"f"}));
  }
  void process_frame() override {}
  void drop_frame() override {}
};

TEST(Filter, ShapesFlowFromThePeerThroughInputZero) {
  PassFilter filter;
  auto feeder = std::make_shared<FloatPin>("feed", Pin::Output, 3, Names{"x", "y", "z"});
  ASSERT_TRUE(feeder->connect(filter.input_pin(0)));
  // The order matters: the first call brings the feeder's shape to input 0, and the second hands
  // it on from there to the flexible outputs. Swapped, the outputs would be set before the input
  // knew its three channels.
  filter.pull_input_shapes();
  filter.propagate_dimensions();
  EXPECT_EQ(filter.outputs()[0]->dimension(), 3);
  EXPECT_EQ(filter.outputs()[0]->channel_names(), (Names{"x", "y", "z"}));
  EXPECT_EQ(filter.outputs()[1]->channel_names(), Names{"f"});
}

TEST(Filter, CommandsAndEvents) {
  Rig rig;
  EXPECT_EQ(rig.filter.command_names(), Names{"scale"});
  CommandValue value = 3.0;
  // Of the three commands sent only this one takes effect: the next has an unknown name and the
  // last holds a string, so scale ends at 3.0.
  rig.filter.command("scale", value);
  CommandValue other = 5.0;
  rig.filter.command("unknown", other);
  CommandValue text = std::string("4");
  rig.filter.command("scale", text);  // a value of another kind: ignored
  EXPECT_EQ(rig.filter.scale, 3.0);
  rig.filter.raise_event("vad", "1");
  EXPECT_EQ(rig.host.events, Names{"vad=1"});
  rig.filter.setEngine(nullptr);
  rig.filter.raise_event("vad", "0");  // no engine: nothing happens
  EXPECT_EQ(rig.host.events.size(), 1u);
}

class FilterFactory : public testing::Test {
 protected:
  // The filter table is static and shared by the whole test process, as is the installed manager
  // instance, so TearDown() has to undo both or later tests would see them.
  void SetUp() override {
    ResourceManager::registerFilter<SumFilter>("rt_test_sum");
    manager_ = std::make_shared<ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);
  }
  void TearDown() override {
    pavilion::resources::ResourceManager::setInstance(nullptr);
    ResourceManager::unregisterFilter("rt_test_sum");
  }
  // The temporary stream is closed at the end of its statement, so the file is complete when its
  // path is returned. The extension of the given name is the word that selects the filter type.
  std::string write(const std::string& file, const std::string& text) {
    const auto path = folder_.path() / file;
    std::ofstream(path) << text;
    return path.string();
  }
  test::TempFolder folder_;
  std::shared_ptr<ResourceManager> manager_;
};

TEST_F(FilterFactory, BuildsOnlyRegisteredWords) {
  EXPECT_TRUE(ResourceManager::isFilterRegistered("rt_test_sum"));
  // Words are matched exactly: another case or a trailing space is enough to get null instead of a
  // filter.
  for (const char* word : {"rt_cmvn", "rt_blink", "", "RT_TEST_SUM", "rt_test_sum "}) {
    EXPECT_EQ(ResourceManager::createFilter(word, EngineContext(resources::ResourceSet(), StreamSettings{})), nullptr) << word;
  }
  auto built = manager_->load<Filter>("*.rt_test_sum");
  ASSERT_NE(built, nullptr);
  auto* sum = dynamic_cast<SumFilter*>(built.get());
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->scale, 1.0);  // no configuration: defaults
  EXPECT_EQ(sum->count, -1);
  EXPECT_EQ(sum->label, "none");
  EXPECT_EQ(sum->path().extension(), "rt_test_sum");
}

// Numbers are read from the start of the text up to the first character that does not fit, so
// "2.5x" gives 2.5 and "12abc" gives 12. Booleans are compared exactly: "True" is not "true" and
// reads as false, even though the default for flag is true.
TEST_F(FilterFactory, ReadsTypedAttributesFromItsConfiguration) {
  const auto file = write("voice.rt_test_sum",
                          R"(<rt_test_sum scale="2.5x" count="12abc" flag="True" exact="true" label="a b"/>)");
  auto built = manager_->load<Filter>(file);
  ASSERT_NE(built, nullptr);
  auto& sum = dynamic_cast<SumFilter&>(*built);
  EXPECT_EQ(sum.scale, 2.5);
  EXPECT_EQ(sum.count, 12);
  EXPECT_FALSE(sum.flag);
  EXPECT_TRUE(sum.exact);
  EXPECT_EQ(sum.label, "a b");
  EXPECT_EQ(sum.inputs().size(), 2u);
}

// The defaults, 1.0 and -1, serve only for absent attributes. One that is present but does not
// start with a number gives 0.
TEST_F(FilterFactory, NonNumericAttributesReadAsZero) {
  auto built = manager_->load<Filter>(write("zero.rt_test_sum", R"(<c scale="abc" count="x1"/>)"));
  ASSERT_NE(built, nullptr);
  auto& sum = dynamic_cast<SumFilter&>(*built);
  EXPECT_EQ(sum.scale, 0.0);
  EXPECT_EQ(sum.count, 0);
}

// The text breaks off inside an attribute. Loading gives null rather than a filter running on its
// defaults, so a damaged file cannot pass unnoticed.
TEST_F(FilterFactory, UnreadableConfigurationBuildsNothing) {
  EXPECT_EQ(manager_->load<Filter>(write("broken.rt_test_sum", "<c scale=")), nullptr);
}

TEST(FilterConfiguration, AFilterTakesItsDocumentAsAnArgument) {
  SumFilter configured(FilterConfiguration::parse(R"(<c scale="3" label="given"/>)"));
  EXPECT_TRUE(configured.valid());
  EXPECT_DOUBLE_EQ(configured.scale, 3.0);
  EXPECT_EQ(configured.label, "given");
  // Without a document the defaults hold; an unreadable one makes the filter
  // invalid before it adds any pin.
  SumFilter plain;
  EXPECT_TRUE(plain.valid());
  EXPECT_DOUBLE_EQ(plain.scale, 1.0);
  for (const char* text : {"<c scale=\"3\"", "", "not xml"}) {
    // Made anew for each text and before the filter, so the message found must come from this very
    // parse.
    test::CapturedLog log;
    SumFilter broken(FilterConfiguration::parse(text));
    EXPECT_FALSE(broken.valid()) << text;
    EXPECT_TRUE(broken.inputs().empty()) << text;
    EXPECT_NE(log.finish().find("filter configuration text XML loading failed"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace pavilion::engine
