// Building engines from configuration text: connections and their errors,
// the graph order, shape settlement, frame dropping and commands.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/engine_fixture.h"
#include "engine/engine_connection.h"
#include "engine/source.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

using engine::Engine;

// Builds engines from short configuration texts and checks the node order, the settled shapes, the
// exact error text or a null result. Failures take two forms: a pin connection that cannot be made
// throws std::runtime_error out of buildEngine, while a wrong item count, a cycle, a filter that
// cannot be built or names that clash after settlement give a null engine. A connection text reads
// "from node, output pin, to node, input pin", where node 0 is the source and the configured
// filters count from 1. graphOrder reports nodes in that same numbering.
class EngineConstruction : public ::testing::Test {
 protected:
  TestTypes types_;
};

// The configuration-order position of each graph node's filter.
std::vector<std::string> graphOrder(const engine::Engine& engine) {
  std::vector<std::string> order;
  for (const auto& node : engine.nodes()) {
    const engine::Filter* filter = node->filter.get();
    // The source is not among the configured filters, so it gets its own word and skips the search
    // below.
    if (filter == engine.source()) {
      order.push_back("source");
      continue;
    }
    const auto& configured = engine.configuredFilters();
    // Filters are matched by address and numbered from one, as in the connection texts:
    // configured[0] becomes "f1".
    for (std::size_t i = 0; i < configured.size(); ++i)
      if (configured[i] == filter) order.push_back("f" + std::to_string(i + 1));
    // A node that is neither the source, configured nor the emitter adds nothing, so a stray node
    // shows up as a list shorter than nodes().
    if (filter == engine.emitter()) order.push_back("emitter");
  }
  return order;
}

TEST(ConnectionText, SplitsAtEveryCommaExactlyAsWritten) {
  using V = std::vector<std::string>;
  EXPECT_EQ(engine::splitConnectionItems("1,out,2,in"), (V{"1", "out", "2", "in"}));
  // Blanks are not trimmed, so " out" stays a different pin name from "out" and later fails to
  // match.
  EXPECT_EQ(engine::splitConnectionItems("1, out,2,in"), (V{"1", " out", "2", "in"}));
  // A trailing comma adds no empty fifth item, whereas an empty item between two commas, as in the
  // next case, is kept.
  EXPECT_EQ(engine::splitConnectionItems("1,out,2,in,"), (V{"1", "out", "2", "in"}));
  EXPECT_EQ(engine::splitConnectionItems("1,,2,in"), (V{"1", "", "2", "in"}));
  EXPECT_EQ(engine::splitConnectionItems(""), V{});
}

TEST_F(EngineConstruction, ChainSortsSinksFirstAndSourceLast) {
  // The type must be registered before the build, and it is unregistered straight afterwards,
  // ahead of the first ASSERT, because a failing ASSERT leaves the test and would leave the type
  // in place for later tests.
  resources::ResourceManager::registerType("emitter", [] { return std::make_unique<Collector>(); });
  // The connections are listed out of graph order on purpose. Node 3 is the emitter, which is
  // numbered after the two configured filters.
  auto engine = buildEngine(EngineConfig{{"rt_test_relay", "rt_test_relay"},
                                          {"2,out,3,in", "0,resampled_audio,1,in", "1,out,2,in"}});
  resources::ResourceManager::unregisterType("emitter");
  ASSERT_TRUE(engine);
  ASSERT_NE(engine->emitter(), nullptr);
  EXPECT_EQ(graphOrder(*engine), (std::vector<std::string>{"emitter", "f2", "f1", "source"}));
  std::vector<std::uint64_t> heights;
  for (const auto& node : engine->nodes()) heights.push_back(node->height);
  // In this chain the height counts the connections down to the sink: emitter 0, f2 1, f1 2,
  // source 3.
  EXPECT_EQ(heights, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  // Shapes flow from the source: the relays carry 160 values per frame.
  EXPECT_EQ(engine->configuredFilters()[1]->outputs()[0]->dimension(), 160);
  // Connections without "desync" hold their filter back until data arrives.
  EXPECT_TRUE(engine->configuredFilters()[0]->inputs()[0]->reader()->synchronised());
}

TEST_F(EngineConstruction, UnconnectedFiltersKeepConfigurationOrderAtEqualHeight) {
  auto engine = buildEngine(EngineConfig{{"rt_test_pair", "rt_test_relay", "rt_test_collect"}, {}});
  ASSERT_TRUE(engine);
  // Without connections no node ranks above another, so the sort has to leave ties in the order
  // the nodes were added, source first.
  EXPECT_EQ(graphOrder(*engine), (std::vector<std::string>{"source", "f1", "f2", "f3"}));
}

TEST_F(EngineConstruction, DesyncConnectionLeavesTheInputUnsynchronised) {
  // The attribute stands on the connection, but its effect shows on the reader of the receiving
  // input. The chain test checks the same input without it.
  auto engine = buildEngine(
      "<engine><filters><filter type=\"rt_test_relay\"/></filters><connections>"
      "<connection desync=\"true\">0,resampled_audio,1,in</connection></connections></engine>");
  ASSERT_TRUE(engine);
  EXPECT_FALSE(engine->configuredFilters()[0]->inputs()[0]->reader()->synchronised());
}

// One connection text with an index that is unreadable or names no node. The text needs exactly
// four items, since the test puts each of them into the expected message.
struct BadIndexCase {
  std::string text;
  // The part in brackets at the end of the message. It tells a failed parse from a failed lookup:
  // 18446744073709551615 still fits 64 bits and is refused as no such node, while
  // 18446744073709551616 is already out of range.
  std::string explanation;
};

class BadIndex : public EngineConstruction, public ::testing::WithParamInterface<BadIndexCase> {};

TEST_P(BadIndex, ThrowsTheFirstErrorFormWithTheParserExplanation) {
  const auto& param = GetParam();
  // The message repeats the items as written, not as parsed, so the test can build it with the
  // splitter. "1,out,,in" gives "Filter 1 pin out to Filter  pin in. ( invalid stoull argument )".
  const auto items = engine::splitConnectionItems(param.text);
  try {
    buildEngine(EngineConfig{{"rt_test_relay", "rt_test_relay"}, {param.text}});
    // Reached only when nothing was thrown. An exception of an unrelated type passes the handler
    // below and fails the test as well.
    FAIL() << "no error for " << param.text;
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), "Could not construct engine. Bad pin connection: Filter " + items[0] + " pin " + items[1] +
                                " to Filter " + items[2] + " pin " + items[3] + ". ( " + param.explanation + " )");
  }
}

// The graph has nodes 0 (the source) to 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadIndex,
    ::testing::Values(BadIndexCase{"x,out,2,in", "invalid stoull argument"},
                      BadIndexCase{"1,out,,in", "invalid stoull argument"},
                      BadIndexCase{"99999999999999999999999,out,2,in", "stoull argument out of range"},
                      BadIndexCase{"18446744073709551616,out,2,in", "stoull argument out of range"},
                      // Signs do not wrap round to huge indices.
                      BadIndexCase{"-65536,out,2,in", "invalid stoull argument"},
                      BadIndexCase{"1,out, -1,in", "invalid stoull argument"},
                      // Indices past the last node name no filter.
                      BadIndexCase{"255,mfcc,2,input", "no such node; the nodes are 0 to 2"},
                      BadIndexCase{"1,out,3,in", "no such node; the nodes are 0 to 2"},
                      BadIndexCase{"18446744073709551615,out,2,in", "no such node; the nodes are 0 to 2"}));

// The message holds only what follows the fixed prefix, because this form has no explanation in
// brackets.
struct BadPinCase {
  std::string text;
  std::string message;
};

class BadPin : public EngineConstruction, public ::testing::WithParamInterface<BadPinCase> {};

TEST_P(BadPin, ThrowsTheSecondErrorForm) {
  try {
    buildEngine(EngineConfig{{"rt_test_relay", "rt_test_relay", "rt_test_pair", "rt_test_xy"}, {GetParam().text}});
    FAIL() << "no error for " << GetParam().text;
  } catch (const std::runtime_error& error) {
    // Here the index is printed as the number that was read, so "01" and " +1" both appear as 1,
    // unlike the first form. Pin names are still repeated exactly, blanks included.
    EXPECT_EQ(error.what(), "Could not construct engine. Bad pin connection: " + GetParam().message);
  }
}

// In each case both indices parse and name existing nodes, so it is the pins that make the
// connection fail.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadPin,
    ::testing::Values(BadPinCase{"1, out,2,in", "Filter 1 pin  out to Filter 2 pin in."},   // blank kept
                      BadPinCase{"1,out,2,nope", "Filter 1 pin out to Filter 2 pin nope."},  // no such input
                      BadPinCase{"1,in,2,in", "Filter 1 pin in to Filter 2 pin in."},       // input as source
                      BadPinCase{"01,out,2,in ", "Filter 1 pin out to Filter 2 pin in ."},  // index printed as number
                      BadPinCase{" +1,out,2,nope", "Filter 1 pin out to Filter 2 pin nope."},  // blank and plus read
                      BadPinCase{"0,user_data,1,in", "Filter 0 pin user_data to Filter 1 pin in."}));  // byte to float

TEST_F(EngineConstruction, WrongItemCountInvalidatesButLaterConnectionsAreStillMade) {
  // "1,out,2" has three items instead of four. That only marks the engine invalid, so the build
  // returns null rather than throwing.
  const auto withBad = EngineConfig{{"rt_test_relay", "rt_test_relay"}, {"1,out,2", "1,out,2,in"}};
  EXPECT_FALSE(buildEngine(withBad));
  // The same graph is valid without the bad connection, and connections
  // after the bad one are still applied (a bad pin there still raises).
  EXPECT_TRUE(buildEngine(EngineConfig{{"rt_test_relay", "rt_test_relay"}, {"1,out,2,in"}}));
  EXPECT_THROW(buildEngine(EngineConfig{{"rt_test_relay", "rt_test_relay"}, {"1,out,2", "1,nope,2,in"}}),
               std::runtime_error);
}

TEST_F(EngineConstruction, CyclesMakeTheEngineInvalid) {
  // Each connection is valid taken alone, so nothing throws; only the graph as a whole cannot be
  // ordered. The next line is the shortest cycle, a filter feeding itself.
  EXPECT_FALSE(buildEngine(EngineConfig{{"rt_test_relay", "rt_test_relay"}, {"1,out,2,in", "2,out,1,in"}}));
  EXPECT_FALSE(buildEngine(EngineConfig{{"rt_test_relay"}, {"1,out,1,in"}}));
}

TEST_F(EngineConstruction, FiltersThatCannotBeBuiltMakeTheEngineInvalid) {
  // The first filter is fine: one that cannot be built is enough to lose the whole engine.
  EXPECT_FALSE(buildEngine(EngineConfig{{"rt_test_relay", "rt_unknown"}, {}}));
  EXPECT_FALSE(buildEngine(EngineConfig{{""}, {}}));
  // Here the type attribute is absent, where the case above gives an empty type name.
  EXPECT_FALSE(buildEngine("<engine><filters><filter config=\"*\"/></filters></engine>"));
  EXPECT_FALSE(buildEngine("<engine><filters>"));  // unreadable document
}

TEST_F(EngineConstruction, EngineFilesOlderThanFormat33AreRefused) {
  EXPECT_EQ(engine::Engine(engine::EngineContext(resources::ResourceSet(), engine::StreamSettings{})).minimumVersion(), 33);
  // 32 and 33 lie on either side of the limit, and 51 shows that a higher number is not refused.
  for (const auto& [version, readable] :
       std::vector<std::pair<std::string, bool>>{{"0", false}, {"32", false}, {"33", true}, {"51", true}}) {
    // A fresh capture for each version, opened before the build, keeps one version's message from
    // counting for the next.
    CapturedLog log;
    auto engine = buildEngine("<engine pavilion_version=\"" + version +
                               "\"><filters><filter type=\"rt_test_relay\"/></filters></engine>");
    EXPECT_EQ(engine != nullptr, readable) << "version " << version;
    // The message must appear exactly when the file is refused, so a readable version that logs it
    // fails too.
    EXPECT_EQ(log.finish().find("Minimum readable version is 33") != std::string::npos, !readable) << version;
  }
}

TEST_F(EngineConstruction, EmptyConfigNameLoadsTheDefaultConfiguration) {
  auto engine = buildEngine("<engine><filters><filter type=\"rt_test_relay\" config=\"\"/></filters></engine>");
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->configuredFilters().size(), 1u);
}

// One clash of names is seen at two moments. Through the relay both connections are accepted and
// the clash appears only once the names have passed along, giving null; a direct connection is
// refused as it is made and throws.
TEST_F(EngineConstruction, ShapesIncompatibleAfterSettlementMakeTheEngineInvalid) {
  // The relay takes the pair's names a, b, which the x, y input refuses.
  EXPECT_FALSE(buildEngine(EngineConfig{{"rt_test_pair", "rt_test_relay", "rt_test_xy"}, {"1,out,2,in", "2,out,3,in"}}));
  // Straight from pair to x, y the connection itself fails.
  EXPECT_THROW(buildEngine(EngineConfig{{"rt_test_pair", "rt_test_xy"}, {"1,out,2,in"}}), std::runtime_error);
}

TEST_F(EngineConstruction, FrameDroppingOnlyForTheExactWordTrue) {
  for (const auto& [attribute, expected] : std::vector<std::pair<std::string, bool>>{
           {"allow_frame_dropping=\"true\"", true}, {"allow_frame_dropping=\"True\"", false}, {"", false}}) {
    auto engine = buildEngine(EngineConfig{{"rt_test_relay"}, {}, attribute});
    ASSERT_TRUE(engine);
    // The attribute belongs to the whole engine, so the source must carry the setting as well as
    // the relay.
    for (const auto& node : engine->nodes()) EXPECT_EQ(node->filter->allow_frame_dropping(), expected) << attribute;
  }
}

TEST_F(EngineConstruction, EngineWithoutDocumentIsEmptyButValid) {
  // A default build ("*.engine") has no document: no source, no filters.
  auto engine = resources::ResourceManager::instance()->load<engine::Engine>("*.engine");
  ASSERT_TRUE(engine);
  EXPECT_TRUE(engine->nodes().empty());
  EXPECT_EQ(engine->source(), nullptr);
  EXPECT_GE(engine->id(), 0);
}

TEST_F(EngineConstruction, CommandsReachEveryRegisteredFilterInOrder) {
  auto engine = buildEngine(EngineConfig{{"rt_test_ping", "rt_test_relay", "rt_test_ping"}, {}});
  ASSERT_TRUE(engine);
  // The value goes in holding an empty string list, and the filters that answer add their replies
  // to it.
  engine::CommandValue received = std::vector<std::string>{};
  EXPECT_TRUE(engine->send_command("ping", received));
  const auto& filters = engine->configuredFilters();
  // Only the first and third filters answer "ping"; the relay between them adds nothing.
  const std::vector<std::string> expected{"ping@" + std::to_string(filters[0]->id()),
                                          "ping@" + std::to_string(filters[2]->id())};
  EXPECT_EQ(std::get<std::vector<std::string>>(received), expected);
  // An unregistered name returns false and must leave the earlier replies as they were.
  EXPECT_FALSE(engine->send_command("pong", received));
  EXPECT_EQ(std::get<std::vector<std::string>>(received), expected);
}

// Hosts send commands from any thread: looking up a name nobody registered
// must not change the table that other threads read.
TEST_F(EngineConstruction, UnknownCommandsFromManyThreadsLeaveTheTableAlone) {
  auto engine = buildEngine(EngineConfig{{"rt_test_ping"}, {}});
  ASSERT_TRUE(engine);
  std::atomic<int> answered{0};
  std::vector<std::thread> hosts;
  for (int t = 0; t < 4; ++t) {
    // The thread number is copied because the loop variable changes while the threads run; the
    // engine and the counter are shared by reference, so all threads must be joined before either
    // goes away.
    hosts.emplace_back([&engine, &answered, t] {
      for (int i = 0; i < 200; ++i) {
        engine::CommandValue nothing;
        // Thread and step number make 4 × 200 = 800 different names, so each lookup meets a name
        // not seen before. A lookup that inserted missing names would show up in command_names()
        // below.
        if (engine->send_command("unknown_" + std::to_string(t) + "_" + std::to_string(i), nothing))
          ++answered;
      }
    });
  }
  for (auto& host : hosts) host.join();
  EXPECT_EQ(answered.load(), 0);
  EXPECT_EQ(engine->command_names(), (std::vector<std::string>{"ping"}));
}

TEST_F(EngineConstruction, AddNodeIgnoresNullAndRunningEngines) {
  auto engine = buildEngine(EngineConfig{{}, {}});
  ASSERT_TRUE(engine);
  const std::size_t before = engine->nodes().size();
  engine->add_node(nullptr);
  EXPECT_EQ(engine->nodes().size(), before);
  auto relay = std::make_unique<Relay>();
  // Ownership moves to the engine on the next line, so the raw pointer is kept to look at the
  // filter afterwards. It stays usable only while the engine holds the filter.
  Relay* raw = relay.get();
  engine->add_node(std::move(relay));
  ASSERT_EQ(engine->nodes().size(), before + 1);
  // Adding a filter ties it to its engine and leaves it with an id of zero or more.
  EXPECT_EQ(raw->engine(), engine.get());
  EXPECT_GE(raw->id(), 0);
  engine->set_pool_size(1);
  ASSERT_EQ(engine->start(), 0);
  // While the engine runs, its graph must not change: the new filter is not added and the count
  // stays the same.
  engine->add_node(std::make_unique<Relay>());
  EXPECT_EQ(engine->nodes().size(), before + 1);
  engine->stop();
}

}  // namespace
}  // namespace pavilion::test
