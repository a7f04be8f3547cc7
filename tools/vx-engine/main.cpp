// vx-engine --resources A.zip [--resources B.zip ...] --engine LETTERS
//           --wav IN.wav --out DIR [--packets FILE]
// vx-engine --resources A.zip [--resources B.zip ...] --engine LETTERS
//           --event TAKE.zip --out DIR
//
// Loads the archives (the last one given is searched first, as a
// transceiver searches its second buffer before its first), builds the
// engine "*." + LETTERS + ".engine", runs the recording through it as fast
// as it goes and writes what every pass-through filter recorded to
// DIR/filter_<i>.csv, i being the filter's position in the engine's filter
// list. With --packets the engine runs as a networked sender (its emitter
// codes with Opus and quantisation, or with the codecs of its *.emitter
// file) and every packet is written to FILE as a 4-byte little-endian length
// followed by the serialised Serializer.Packet; FILE.config receives the
// decoding configuration. With --event the engine processes a recorded take
// (an event archive holding audio) and writes the take, with every
// recording and the motion a receiver decodes added, to DIR under the
// take's file name; errors of the library are logged to standard error.
// Every failure is reported in one line with a non-zero exit.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "data/audio.h"
#include "data/event.h"
#include "logging/log.h"
#include "engine/engine.h"
#include "filters/debug_pass_thru.h"
#include "filters/muxer.h"
#include "filters/splitter.h"
#include "engine/offline_runner.h"
#include "engine/resource_manager.h"
#include "engine/sample_format.h"
#include "engine/stream_settings.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "packet_file.h"
#include "wav_input.h"

namespace {

using namespace pavilion;

constexpr const char* kUsage =
    "usage: vx-engine --resources A.zip [--resources B.zip ...] --engine LETTERS (--wav IN.wav [--packets FILE] | "
    "--event TAKE.zip) --out DIR";

struct Options {
  std::vector<std::string> archives;
  std::string letters;
  std::string wav;
  std::string event;
  std::filesystem::path out;
  std::filesystem::path packets;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + flag + "; " + kUsage);
    const std::string value = argv[++i];
    if (flag == "--resources")
      options.archives.push_back(value);
    else if (flag == "--engine")
      options.letters = value;
    else if (flag == "--wav")
      options.wav = value;
    else if (flag == "--event")
      options.event = value;
    else if (flag == "--out")
      options.out = value;
    else if (flag == "--packets")
      options.packets = value;
    else
      throw std::invalid_argument("unknown option " + flag + "; " + kUsage);
  }
  if (options.archives.empty() || options.letters.empty() || options.wav.empty() == options.event.empty() ||
      options.out.empty())
    throw std::invalid_argument(kUsage);
  if (!options.event.empty() && !options.packets.empty())
    throw std::invalid_argument("--packets goes with --wav only; " + std::string(kUsage));
  const bool plain = std::all_of(options.letters.begin(), options.letters.end(),
                                 [](unsigned char c) { return std::isalnum(c) != 0 || c == '_'; });
  if (!plain) throw std::invalid_argument("engine letters may hold only letters, digits and '_': " + options.letters);
  return options;
}

// Every type the system knows, with the realtime manager that builds
// filters, as the library sets them up.
void registerTypes() {
  catalog::registerBuiltinTypes();
  resources::ResourceManager::setInstance(std::make_shared<engine::ResourceManager>());
}

// The archives, the last named searched first.
resources::ResourceSet loadArchives(const std::vector<std::string>& paths) {
  resources::ResourceSet resources;
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
    if (!std::filesystem::is_regular_file(*path)) throw std::runtime_error("no archive file " + *path);
    auto archive = std::make_shared<resources::ResourceArchive>(*path);
    if (!archive->readerOpen()) throw std::runtime_error("cannot open archive " + *path);
    resources.add(archive);
  }
  return resources;
}

void writeCsv(const std::filesystem::path& file, const data::RegularTimeSeries& series) {
  std::ofstream out(file);
  engine::writeRecordingCsv(series, out);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The engine of the archives, built for the settings.
std::unique_ptr<engine::Engine> loadEngine(const Options& options, const engine::StreamSettings& settings) {
  const engine::EngineContext context(loadArchives(options.archives), settings);
  const std::string name = "*." + options.letters + ".engine";
  auto engine = context.load<engine::Engine>(name);
  if (!engine) throw std::runtime_error("engine construction failed for " + name);
  return engine;
}

int process_event(const Options& options) {
  registerTypes();
  // The reasons a take is refused are the library's log records.
  logging::applyLogOptions(logging::LogOptions(true, false, logging::LogSeverityLevel::Error, true, logging::LogSeverityLevel::Error, false,
                             logging::LogSeverityLevel::Error));
  if (!std::filesystem::is_regular_file(options.event)) throw std::runtime_error("no event file " + options.event);
  auto event = data::Event::open(options.event);
  if (!event->valid()) throw std::runtime_error("the event " + options.event + " cannot be loaded");
  // The source is built for the take's audio when the engine can take it.
  engine::StreamSettings settings;
  if (const auto audio = event->lastAudio(); audio && audio->sampleRate() <= 1e6)
    settings.inputSampleRate = static_cast<int>(audio->sampleRate());
  settings.inputSampleType = engine::kSampleTypeFloat;
  auto engine = loadEngine(options, settings);
  const std::size_t before = event->sequences().size();
  if (!engine->process_event(*event))
    throw std::runtime_error("the engine could not process the event " + options.event);
  std::filesystem::create_directories(options.out);
  const std::filesystem::path target = options.out / std::filesystem::path(options.event).filename();
  event->path().setPath(std::filesystem::absolute(target).string());
  if (event->save() != resources::StatusOk) throw std::runtime_error("cannot write " + target.string());
  std::cout << "vx-engine: " << event->lastAudio()->sampleCount() << " samples at " << event->lastAudio()->sampleRate()
            << " Hz, " << event->sequences().size() - before << " recording(s) added, the take written to "
            << target.string() << "\n";
  return 0;
}

int run(const Options& options) {
  if (!options.event.empty()) return process_event(options);
  registerTypes();
  const tools::WavAudio audio = tools::readMonoWav(options.wav);
  // The source is built for the recording's format; the packets, whether
  // written or not, are coded as for a sender whose packets leave the
  // process.
  engine::StreamSettings settings;
  settings.inputSampleRate = audio.sample_rate;
  settings.inputSampleType = engine::kSampleTypeFloat;
  settings.packetCallbackPresent = true;
  std::unique_ptr<tools::PacketFile> packets;  // outlives the engine that writes to it
  auto engine = loadEngine(options, settings);
  if (!options.packets.empty()) {
    if (engine->emitter() == nullptr)
      throw std::runtime_error("the engine *." + options.letters + ".engine has no emitter");
    packets = std::make_unique<tools::PacketFile>(options.packets);
    engine->set_output_callback([&packets](std::string_view packet) { packets->write(packet); });
  }
  const auto recordings = engine::runOffline(*engine, audio.samples, audio.sample_rate);
  if (packets) {
    packets->close();
    tools::writeBytes(options.packets.string() + ".config", engine->output_description());
  }

  std::filesystem::create_directories(options.out);
  for (const auto& recording : recordings)
    writeCsv(options.out / ("filter_" + std::to_string(recording.filterIndex) + ".csv"), *recording.series);
  std::cout << "vx-engine: " << audio.samples.size() << " samples at " << audio.sample_rate << " Hz, "
            << recordings.size() << " recording(s) written to " << options.out.string() << "\n";
  if (packets)
    std::cout << "vx-engine: " << packets->count() << " packet(s) written to " << options.packets.string() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "vx-engine: " << error.what() << "\n";
    return 1;
  }
}
