// Pins connect by direction, kind and shape; streams carry frames from the
// output to the input.
#include <gtest/gtest.h>

#include "engine/pin.h"

namespace pavilion::engine {
namespace {

using Names = std::vector<std::string>;

// Without a dimension the pins are flexible, so tests using these helpers meet the direction and
// kind rules but not the shape test.
PinPtr floatIn(const std::string& name = "in") { return std::make_shared<FloatPin>(name, Pin::Input); }
PinPtr floatOut(const std::string& name = "out") { return std::make_shared<FloatPin>(name, Pin::Output); }
PinPtr byteIn() { return std::make_shared<BytePin>("bin", Pin::Input); }
PinPtr byteOut() { return std::make_shared<BytePin>("bout", Pin::Output); }
// An explicit dimension makes the pin not flexible, even with an empty name list, so connecting
// two of these goes through the shape test.
PinPtr fixed(Pin::Direction direction, int dimension, Names names) {
  return std::make_shared<FloatPin>("fixed", direction, dimension, std::move(names));
}

// Holds functions rather than pins, so that each case builds fresh, unconnected pins when it runs.
// A plain function pointer cannot use default arguments, which is why the float helpers are
// wrapped in lambdas in the table.
struct ConnectCase {
  const char* what;
  PinPtr (*a)();
  PinPtr (*b)();
  bool connects;
};

class PinConnection : public testing::TestWithParam<ConnectCase> {};

// A connection must be visible from both ends, and a refused one from neither, whichever pin was
// asked.
TEST_P(PinConnection, FollowsDirectionAndKind) {
  const auto& c = GetParam();
  auto a = c.a();
  auto b = c.b();
  EXPECT_EQ(a->connect(b), c.connects) << c.what;
  EXPECT_EQ(a->peer().lock() == b, c.connects) << c.what;
  EXPECT_EQ(b->peer().lock() == a, c.connects) << c.what;
  // The writer sits on the output side, whichever of the two pins that is. For two inputs this
  // picks b, which is no output and must have no writer; for two outputs it picks a, which must
  // have none after the refusal.
  Pin& output = a->isOutput() ? *a : *b;
  EXPECT_EQ(output.writer() != nullptr, c.connects && output.isOutput()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PinConnection,
    testing::Values(ConnectCase{"float out to float in", [] { return floatOut(); }, [] { return floatIn(); }, true},
                    ConnectCase{"float in to float out", [] { return floatIn(); }, [] { return floatOut(); }, true},
                    ConnectCase{"byte out to byte in", byteOut, byteIn, true},
                    ConnectCase{"input to input", [] { return floatIn(); }, [] { return floatIn(); }, false},
                    ConnectCase{"output to output", [] { return floatOut(); }, [] { return floatOut(); }, false},
                    ConnectCase{"float out to byte in", [] { return floatOut(); }, byteIn, false},
                    ConnectCase{"byte out to float in", byteOut, [] { return floatIn(); }, false},
                    ConnectCase{"float in to byte out", [] { return floatIn(); }, byteOut, false},
                    ConnectCase{"byte in to float out", byteIn, [] { return floatOut(); }, false}));

struct ShapeCase {
  int dimensionA;
  Names namesA;
  int dimensionB;
  Names namesB;
  bool compatible;
};

class PinShape : public testing::TestWithParam<ShapeCase> {};

// The question is not symmetric: a is asked about b, so swapping the two can change the answer.
// Neither pin is flexible, so connect() must agree with is_compatible().
TEST_P(PinShape, IsCompatibleComparesNamesInOrder) {
  const auto& c = GetParam();
  auto a = fixed(Pin::Output, c.dimensionA, c.namesA);
  auto b = fixed(Pin::Input, c.dimensionB, c.namesB);
  EXPECT_EQ(a->is_compatible(*b), c.compatible);
  EXPECT_EQ(a->connect(b), c.compatible);
}

// Equal name lists match whatever the dimensions, as 2 and 5 show. A list that is only a prefix of
// the other passes with dimensions 3 and 3 but not with 2 and 3. Names are compared one by one:
// "ab", "c" and "a", "bc" both join to "abc" and still differ.
INSTANTIATE_TEST_SUITE_P(
    Table, PinShape,
    testing::Values(ShapeCase{13, {}, 1, {}, true},               // nameless lists of equal length
                    ShapeCase{13, {}, 13, {"x", "y"}, true},       // the nameless pin asks
                    ShapeCase{13, {"x", "y"}, 13, {}, false},      // the named pin asks
                    ShapeCase{2, {"x", "y"}, 3, {"x", "y", "z"}, false},
                    ShapeCase{3, {"x", "y"}, 3, {"x", "y", "z"}, true},  // prefix of the other list
                    ShapeCase{2, {"x", "y"}, 2, {"x", "z"}, false},
                    ShapeCase{2, {"ab", "c"}, 2, {"a", "bc"}, false},
                    ShapeCase{2, {"x", "y"}, 5, {"x", "y"}, true}));

// It is enough that one of the two pins is flexible. copy_shape_from() then takes over both the
// dimension and the names.
TEST(Pin, FlexiblePinsSkipTheShapeTest) {
  auto named = fixed(Pin::Output, 2, {"x", "y"});
  auto flexible = floatIn();
  EXPECT_TRUE(flexible->flexible());
  EXPECT_FALSE(named->flexible());
  EXPECT_TRUE(named->connect(flexible));
  flexible->copy_shape_from(*named);
  EXPECT_EQ(flexible->dimension(), 2);
  EXPECT_EQ(flexible->channel_names(), (Names{"x", "y"}));
}

// The inner scope destroys the only owner of the input, leaving a weak pointer to nothing.
// connect() must answer false and must not create a writer for it.
TEST(Pin, ExpiredPeerDoesNotConnect) {
  auto out = floatOut();
  std::weak_ptr<Pin> gone;
  {
    auto in = floatIn();
    gone = in;
  }
  EXPECT_FALSE(out->connect(gone));
  EXPECT_EQ(out->writer(), nullptr);
}

// The kind has to be checked before the old link is let go. Otherwise a refused attempt would cut
// a working connection, and the write below would have no reader.
TEST(Pin, FailedConnectLeavesExistingLinks) {
  auto out = floatOut();
  auto in = floatIn();
  ASSERT_TRUE(out->connect(in));
  auto byte = byteIn();
  EXPECT_FALSE(out->connect(byte));
  EXPECT_EQ(out->peer().lock(), in);
  EXPECT_EQ(in->peer().lock(), out);
  EXPECT_TRUE(out->write(out->make_filled_frame(1.0f)));
  EXPECT_EQ(in->reader()->queued(), 1u);
}

// An output has one peer at a time. Connecting it again also clears the first input's side of the
// old link, so that input does not go on believing it is fed.
TEST(Pin, ReconnectingAnOutputSendsFramesOnlyToTheNewestInput) {
  auto out = fixed(Pin::Output, 1, {});
  auto first = floatIn("first");
  auto second = floatIn("second");
  ASSERT_TRUE(out->connect(first));
  ASSERT_TRUE(out->connect(second));
  EXPECT_TRUE(first->peer().expired());
  EXPECT_TRUE(out->write(out->make_filled_frame(2.0f)));
  EXPECT_EQ(first->reader()->queued(), 0u);
  EXPECT_EQ(second->reader()->queued(), 1u);
}

TEST(Pin, AnInputTakenOverByAnotherOutputIsNoLongerFedByTheFormerOne) {
  auto former = fixed(Pin::Output, 1, {});
  auto current = fixed(Pin::Output, 1, {});
  auto in = floatIn();
  ASSERT_TRUE(former->connect(in));
  // This time the input starts the connection, and the takeover must still reach the former
  // output, whose write() then returns false. The single queued frame is thus the 2.0 of the
  // current output.
  ASSERT_TRUE(in->connect(current));
  EXPECT_EQ(in->peer().lock(), current);
  EXPECT_FALSE(former->write(former->make_filled_frame(1.0f)));
  EXPECT_TRUE(current->write(current->make_filled_frame(2.0f)));
  ASSERT_EQ(in->reader()->queued(), 1u);
  // A written frame is only queued; current() shows it after advance().
  in->reader()->advance();
  EXPECT_EQ(in->reader()->current()->values, std::vector<float>{2.0f});
}

// The output does not keep its input alive. Once the input is gone, write() reports false instead
// of queuing frames that nobody will read.
TEST(Pin, FramesToADestroyedInputAreDiscarded) {
  auto out = fixed(Pin::Output, 3, {});
  {
    auto in = floatIn();
    ASSERT_TRUE(out->connect(in));
  }
  EXPECT_FALSE(out->hasLivePeer());
  EXPECT_FALSE(out->write(out->make_filled_frame(0.5f)));
}

// Both too few and too many values give null, since a frame must hold exactly as many as the
// dimension, here 3. write() answers false to null, so the result of a refused make_frame() can be
// passed straight on.
TEST(Pin, MakeFrameChecksTheValueCount) {
  auto pin = fixed(Pin::Output, 3, {});
  EXPECT_EQ(pin->make_frame(std::vector<float>{1, 2}), nullptr);
  EXPECT_EQ(pin->make_frame(std::vector<float>{1, 2, 3, 4}), nullptr);
  const std::vector<float> values{1, 2, 3};
  auto frame = pin->make_frame(values);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->values, values);
  EXPECT_FALSE(frame->dropped);
  EXPECT_EQ(pin->make_filled_frame(7.0f)->values, (std::vector<float>{7, 7, 7}));
  EXPECT_FALSE(pin->write(nullptr));
}

TEST(Pin, ByteFramesCarryTheirBytesUnchanged) {
  auto out = std::make_shared<BytePin>("user_data", Pin::Output, 3, Names{});
  auto in = std::make_shared<BytePin>("user_data", Pin::Input, 3, Names{});
  ASSERT_TRUE(out->connect(in));
  // The ends of the byte range, 0 and 255, are included to show that the bytes are not converted
  // on the way.
  const std::vector<std::uint8_t> bytes{0, 255, 7};
  EXPECT_EQ(out->makeByteFrame(std::span(bytes.data(), 2)), nullptr);
  EXPECT_TRUE(out->write(out->makeByteFrame(bytes)));
  in->reader()->advance();
  auto carried = frameBytes(*in->reader()->current());
  EXPECT_EQ(std::vector<std::uint8_t>(carried.begin(), carried.end()), bytes);
}

// A pin without names leaves the caller's list alone instead of clearing it, so the list can hold
// a fallback. A pin with names replaces the list rather than adding to it: "kept" is gone after
// "a".
TEST(Pin, ChannelNamesIntoKeepsTheListWhenThePinHasNone) {
  Names list{"kept"};
  fixed(Pin::Output, 1, {})->channel_names_into(list);
  EXPECT_EQ(list, Names{"kept"});
  fixed(Pin::Output, 1, {"a"})->channel_names_into(list);
  EXPECT_EQ(list, Names{"a"});
}

}  // namespace
}  // namespace pavilion::engine
