// Two hosts paired over a network of their own (namespaces joined by a
// bridge; nothing leaves them): each side runs as its own process through
// the C interface (p2p_side), user 1 hosting the rendezvous. A third
// machine (p2p_intruder) joins the rendezvous after the pair and floods both
// data ports with datagrams claiming to be the partners, floods the network
// with beacons, or runs a rendezvous server of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/speech_sample.h"
#include "support/temp_folder.h"
#include "support/test_network.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

fs::path binaryDir() { return builtTool("").parent_path().parent_path(); }
fs::path demoArchive(const std::string& part) { return binaryDir() / "characters" / ("demo_" + part + ".zip"); }
fs::path testProgram(const std::string& name) { return binaryDir() / "tests" / "bin" / name; }

// A scratch folder for one process; with `logWarnings` its log settings
// send warnings and errors to standard error, otherwise nothing is logged.
fs::path scratchFor(const TempFolder& root, const std::string& name, bool logWarnings = true) {
  const fs::path scratch = root.path() / name;
  fs::create_directories(scratch);
  if (!logWarnings) return scratch;
  writeFile(scratch / "data-home" / "Orrery" / "Pavilion" / "pavilion_log.ini",
            "[pavilion]\nactivate_logging=true\nactivate_file_logging=false\nactivate_stderr_logging=true\n"
            "stderr_filter_severity=warning\n");
  return scratch;
}

// Runs `program` with `arguments` in the namespace behind `exec` ("ip netns
// exec NAME ").
ToolRun runIn(const std::string& exec, const fs::path& program, std::vector<std::string> arguments,
              const fs::path& scratch) {
  std::istringstream words(exec);
  std::vector<std::string> all;
  for (std::string word; words >> word;) all.push_back(word);
  all.erase(all.begin());  // "ip" is the program
  all.push_back(program.string());
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runTool("/usr/sbin/ip", all, scratch);
}

// The numbers on the first line that begins with `word`.
std::vector<long double> numbersAfter(const std::string& text, const std::string& word) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(word + " ", 0) != 0) continue;
    std::istringstream fields(line.substr(word.size()));
    std::vector<long double> numbers;
    for (long double value; fields >> value;) numbers.push_back(value);
    return numbers;
  }
  return {};
}

bool waitForText(const fs::path& file, const std::string& text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (readFile(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

class PeerToPeerPair : public testing::Test {
 protected:
  void SetUp() override {
    network_ = TestNetwork::make(3);
    if (!network_) GTEST_SKIP() << TestNetwork::unavailable();
    ASSERT_TRUE(fs::exists(demoArchive("voice"))) << demoArchive("voice") << " (build target demo_character)";
    const std::vector<double> speech = loadSpeech16k();
    std::vector<float> samples(speech.begin(), speech.end());
    std::ofstream(root_.path() / "speech.f32", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
  }

  std::future<ToolRun> startSide(int user, int partner, const std::string& timeoutS, std::uint64_t link = 0) {
    const fs::path scratch = scratchFor(root_, "side" + std::to_string(user));
    const std::vector<std::string> arguments = {std::to_string(user), std::to_string(partner),
                                                demoArchive("voice").string(), demoArchive("face").string(),
                                                (root_.path() / "speech.f32").string(), timeoutS,
                                                std::to_string(link)};
    return std::async(std::launch::async, [=, this] { return runIn(network_->exec(user - 1), testProgram("p2p_side"), arguments, scratch); });
  }

  std::future<ToolRun> startIntruder(std::vector<std::string> arguments) {
    const fs::path scratch = scratchFor(root_, "intruder");
    return std::async(std::launch::async, [=, this] {
      return runIn(network_->exec(2), testProgram("p2p_intruder"), arguments, scratch);
    });
  }

  TempFolder root_;
  std::unique_ptr<TestNetwork> network_;
};

// Each side connected the other: one configuration message with the
// partner's header, the partner's speech played as animation and audio,
// and destruction ended every thread the connection started, quickly.
void expectPairPlayedEachOther(const ToolRun& run1, const ToolRun& run2, std::uint64_t link) {
  struct Side {
    const ToolRun& run;
    long double partner;
  };
  for (const Side& side : {Side{run1, 2}, Side{run2, 1}}) {
    SCOPED_TRACE(side.run.out + side.run.err);
    EXPECT_EQ(side.run.exitCode, 0);
    const auto message = numbersAfter(side.run.out, "message");
    ASSERT_EQ(message.size(), 4u);
    EXPECT_EQ(message[0], 8);
    EXPECT_EQ(message[1], 16);
    EXPECT_EQ(message[2], side.partner);
    EXPECT_EQ(message[3], static_cast<long double>(link));
    EXPECT_EQ(side.run.out.find("message", side.run.out.find("message") + 1), std::string::npos);
    const auto played = numbersAfter(side.run.out, "played");
    ASSERT_EQ(played.size(), 4u);
    EXPECT_GT(played[0], 0);             // animation nodes
    EXPECT_GT(played[1], 16000 * 2);     // seconds of audio
    EXPECT_GT(played[2], 0.05);          // not silence
    EXPECT_GT(played[3], 0.01);          // the face moved
    const auto threads = numbersAfter(side.run.out, "threads");
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_GT(threads[1], threads[0]);
    EXPECT_EQ(threads[2], threads[0]);
    const auto destroyed = numbersAfter(side.run.out, "destroyed");
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0], 0);
    EXPECT_LT(destroyed[1], 1500);
  }
}

TEST_F(PeerToPeerPair, SidesStreamToEachOtherAndAnIntruderChangesNothing) {
  constexpr std::uint64_t kLink = 4207;
  auto side1 = startSide(1, 2, "20", kLink);
  auto side2 = startSide(2, 1, "20", kLink);
  const fs::path out1 = root_.path() / "side1" / "tool.stdout";
  const fs::path out2 = root_.path() / "side2" / "tool.stdout";
  const bool paired =
      waitForText(out1, "created 0", std::chrono::seconds(25)) && waitForText(out2, "created 0", std::chrono::seconds(5));
  ToolRun intruder;
  if (paired) {
    intruder = startIntruder({TestNetwork::address(0), TestNetwork::address(0), TestNetwork::address(1), "1500"}).get();
  }
  const ToolRun run1 = side1.get();
  const ToolRun run2 = side2.get();
  ASSERT_TRUE(paired) << run1.out << run1.err << run2.out << run2.err;
  EXPECT_EQ(intruder.exitCode, 0) << intruder.err;
  EXPECT_GT(numbersAfter(intruder.out, "sent").at(0), 100);

  expectPairPlayedEachOther(run1, run2, kLink);
  for (const ToolRun* run : {&run1, &run2}) {
    // The flood was dropped before any player saw it.
    EXPECT_NE(run->err.find("Datagram from an address other than the partner's dropped"), std::string::npos);
    EXPECT_EQ(run->err.find("Player: unable to parse"), std::string::npos);
  }
  EXPECT_NE(run1.err.find("Rendezvous connection beyond the pair dropped"), std::string::npos);
}

// A third machine that sends the one-byte beacon 100 times a second (with
// no server behind it) from before the pair starts until after it paired:
// both sides still find the real server and play each other (open pairing,
// link 0).
TEST_F(PeerToPeerPair, ABeaconFloodFromAThirdMachineDoesNotStopThePairing) {
  auto intruder = startIntruder({"beacons", "9000"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto side1 = startSide(1, 2, "20");
  auto side2 = startSide(2, 1, "20");
  const ToolRun run1 = side1.get();
  const ToolRun run2 = side2.get();
  const ToolRun flood = intruder.get();
  EXPECT_EQ(flood.exitCode, 0) << flood.err;
  EXPECT_GT(numbersAfter(flood.out, "beacons").at(0), 500);
  expectPairPlayedEachOther(run1, run2, 0);
}

// A third machine that beacons 100 times a second and runs a rendezvous
// server of its own, naming itself as every joiner's partner and offering
// a stranger's configuration. With a shared non-zero link, a side that
// joins the fake refuses the stranger (it shows another link), leaves the
// fake for the next beacon sender, and pairs with the real partner; the
// hosting side joins only its own server. Nothing of either side's stream
// reaches the fake, and neither side plays anyone but its partner.
TEST_F(PeerToPeerPair, AFakeRendezvousServerGetsNoStreamAndPairsNobody) {
  constexpr std::uint64_t kLink = 0x51DE5EC7;
  auto intruder = startIntruder({"fake-server", TestNetwork::address(2), "25000"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto side1 = startSide(1, 2, "20", kLink);
  auto side2 = startSide(2, 1, "20", kLink);
  const ToolRun run1 = side1.get();
  const ToolRun run2 = side2.get();
  const ToolRun fake = intruder.get();
  EXPECT_EQ(fake.exitCode, 0) << fake.err;
  const auto counts = numbersAfter(fake.out, "fake");
  ASSERT_EQ(counts.size(), 3u) << fake.out << fake.err;
  EXPECT_EQ(counts[2], 0) << "datagrams of a side's stream reached the fake";

  expectPairPlayedEachOther(run1, run2, kLink);
  if (counts[0] > 0) {
    // Side 2 tried the fake first: the stranger was refused, logged.
    EXPECT_NE(run2.err.find("shows another link"), std::string::npos) << run2.err;
  }
}

TEST_F(PeerToPeerPair, WithoutABeaconCreationFailsAfterTheDiscoveryTimeOut) {
  const auto begin = std::chrono::steady_clock::now();
  const ToolRun run = startSide(2, 1, "1").get();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15));
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_NE(run.out.find("created 2"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Failed to find ENET server."), std::string::npos) << run.err;
}

// vx-animate --p2p: each side writes the partner's animation and audio, and
// a side without partner says so in one line.
TEST_F(PeerToPeerPair, VxAnimateRunsOneSideOfAPairEach) {
  const fs::path wav = filtersDataFolder() / "speech_16k.wav";
  const auto side = [&](int user, const std::string& timeoutS) {
    const fs::path scratch = scratchFor(root_, "animate" + std::to_string(user) + "-" + timeoutS, false);
    const std::vector<std::string> arguments = {"--p2p", std::to_string(user), "--timeout-s", timeoutS,
                                                "--character", demoArchive("voice").string(), "--character",
                                                demoArchive("face").string(), "--wav", wav.string(),
                                                "--out", (scratch / "out").string()};
    return std::async(std::launch::async, [=, this] {
      return runIn(network_->exec(user - 1), builtTool("vx-animate"), arguments, scratch);
    });
  };
  auto first = side(1, "20");
  auto second = side(2, "20");
  for (auto* run : {&first, &second}) {
    const ToolRun done = run->get();
    EXPECT_EQ(done.exitCode, 0) << done.out << done.err;
  }
  for (int user : {1, 2}) {
    const fs::path out = root_.path() / ("animate" + std::to_string(user) + "-20") / "out";
    const std::string csv = readFile(out / "animation.csv");
    EXPECT_EQ(csv.rfind("time_ms,", 0), 0u) << user;
    EXPECT_GT(std::count(csv.begin(), csv.end(), '\n'), 60 * 2) << "two seconds of frames at 60 fps";
    EXPECT_GT(fs::file_size(out / "audio.wav"), 16000u * 4 * 2) << "two seconds of audio";
  }

  const ToolRun alone = side(2, "1").get();
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.err, "vx-animate: no partner found within 1 s (user 2, looking for user 1's beacon)\n");
}

}  // namespace
}  // namespace pavilion::test
