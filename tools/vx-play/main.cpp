// vx-play --packets FILE --out DIR [--step-ms 16.667] [--loss P] [--reorder P]
//         [--duplicate P] [--burst N] [--seed S] [--selection 0|1|2]
//
// Plays what `vx-engine --packets FILE` wrote as a receiving host would:
// the decoding configuration FILE.config builds a player and the sender's
// rig, the packets of FILE arrive through a seeded network impairment
// (packet i sent at i × 10 ms; loss, reordering, duplication and bursts of
// late packets as in realtime/transport/network_impairment.h), and the
// player is advanced by the host step until everything that arrived has
// played. Writes DIR/audio.wav (the audio of every step, in the sender's
// sample type) and DIR/animation.csv (per step the playback time in ms and
// every channel of the rig's output nodes, chosen by --selection, headed
// "node.channel"). Every failure is reported in one line with a non-zero
// exit.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "engine/stream_settings.h"
#include "transport/decoding_configuration.h"
#include "transport/network_impairment.h"
#include "transport/player.h"
#include "transport/shipped_rig.h"
#include "rig/control_rig.h"
#include "packet_reader.h"
#include "play_outputs.h"

namespace {

using namespace pavilion;

constexpr const char* kUsage =
    "usage: vx-play --packets FILE --out DIR [--step-ms 16.667] [--loss P] [--reorder P] [--duplicate P] "
    "[--burst N] [--seed S] [--selection 0|1|2]";
constexpr double kPacketIntervalMs = 10.0;
// How long playback may go on after the last arrival.
constexpr double kDrainMs = 5000.0;

struct Options {
  std::filesystem::path packets;
  std::filesystem::path out;
  double stepMs = 16.667;
  transport::ImpairmentSettings impairment;
  int selection = 0;
};

template <class Number>
Number number(const std::string& flag, const std::string& text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument(flag + " needs a number, not \"" + text + "\"");
  return value;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + flag + "; " + kUsage);
    const std::string value = argv[++i];
    if (flag == "--packets") {
      options.packets = value;
    } else if (flag == "--out") {
      options.out = value;
    } else if (flag == "--step-ms") {
      options.stepMs = number<double>(flag, value);
    } else if (flag == "--loss") {
      options.impairment.loss = number<double>(flag, value);
    } else if (flag == "--reorder") {
      options.impairment.reorder = number<double>(flag, value);
    } else if (flag == "--duplicate") {
      options.impairment.duplicate = number<double>(flag, value);
    } else if (flag == "--burst") {
      options.impairment.burst = number<int>(flag, value);
    } else if (flag == "--seed") {
      options.impairment.seed = number<std::uint64_t>(flag, value);
    } else if (flag == "--selection") {
      if (value != "0" && value != "1" && value != "2")
        throw std::invalid_argument("--selection must be 0, 1 or 2, not \"" + value + "\"");
      options.selection = value[0] - '0';
    } else {
      throw std::invalid_argument("unknown option " + flag + "; " + kUsage);
    }
  }
  if (options.packets.empty() || options.out.empty()) throw std::invalid_argument(kUsage);
  if (!(options.stepMs > 0.0 && options.stepMs <= transport::Player::kMaxStepMs))
    throw std::invalid_argument("--step-ms must be above 0 and at most " +
                                std::to_string(static_cast<int>(transport::Player::kMaxStepMs)));
  transport::checkImpairment(options.impairment);
  return options;
}

transport::DecodingConfiguration readConfiguration(const std::filesystem::path& packets) {
  const std::filesystem::path file = packets.string() + ".config";
  const auto parts = transport::splitDecodingConfiguration(tools::readWholeFile(file, tools::kMaxConfigurationFile));
  if (!parts) throw std::runtime_error(file.string() + " is shorter than the rig message its length announces");
  return *parts;
}

int run(const Options& options) {
  catalog::registerBuiltinTypes();
  const transport::DecodingConfiguration configuration = readConfiguration(options.packets);
  const std::vector<std::string> packets = tools::readPacketFile(options.packets);

  transport::Player player(configuration.playerConfiguration, options.selection);
  const transport::PlayerOutput& output = player.output();
  if (!output.audioPresent && !output.motionPresent && !output.userDataPresent)
    throw std::runtime_error(options.packets.string() + ".config describes no stream that can be played");
  std::unique_ptr<rig::ControlRig> rig;
  if (output.motionPresent) {
    std::string reason;
    rig = transport::loadShippedRig(configuration.rigMessage, &reason);
    if (!rig) throw std::runtime_error(options.packets.string() + ".config: " + reason);
    player.attach_rig(rig.get());
  }

  const std::vector<transport::Delivery> deliveries =
      transport::impairDeliveries(packets.size(), kPacketIntervalMs, options.impairment);
  std::filesystem::create_directories(options.out);
  tools::AnimationCsv animation(options.out / "animation.csv", output.nodes);
  std::vector<std::uint8_t> audio;

  const double lastArrival = deliveries.empty() ? 0.0 : deliveries.back().arrivalMs;
  std::size_t next = 0;
  std::size_t steps = 0;
  for (double hostMs = 0.0;; ) {
    hostMs += options.stepMs;
    for (; next < deliveries.size() && deliveries[next].arrivalMs <= hostMs; ++next)
      player.take_packet(packets[deliveries[next].packet]);
    player.advance(options.stepMs);
    ++steps;
    audio.insert(audio.end(), output.audio.begin(), output.audio.end());
    animation.writeRow(player.playbackTimeMs());
    const bool everythingArrived = next == deliveries.size();
    const bool drained = !player.started() || player.playedMs() >= player.receivedMs();
    if (everythingArrived && (drained || hostMs > lastArrival + kDrainMs)) break;
  }
  animation.close();
  if (output.audioPresent) tools::writeWav(options.out / "audio.wav", output.sample_rate, output.sampleType, audio);

  const transport::PlayerCounters counters = player.counters();
  std::cout << "vx-play: " << packets.size() << " packet(s), " << deliveries.size() << " delivered, "
            << counters.packetsTaken << " played, " << counters.lostFrames << " lost frame(s) filled; " << steps
            << " step(s) of " << options.stepMs << " ms; " << animation.channelCount() << " animation channel(s)"
            << (output.audioPresent ? ", audio.wav" : "") << " written to " << options.out.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "vx-play: " << error.what() << "\n";
    return 1;
  }
}
