// vx-animate: animates a character from a recording through the library's C
// interface only, as a game would, and writes the animation and the audio
// that played:
//
//   vx-animate --character voice.zip --character face.zip --wav speech.wav --out DIR
//
// DIR/animation.csv: one row per host frame, the playback time in ms, then
// every output channel ("node.channel" columns); DIR/audio.wav: the output
// audio as 32-bit float mono. With --html, DIR/index.html beside them shows
// the face speaking in time with the audio (see page_files.h).
//
// With --p2p USER_ID the program is one side of a peer-to-peer pair on the
// local network (user 1 hosts the rendezvous): DIR then holds the partner's
// animation and audio as played here.

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "VX_Com.h"
#include "audio_files.h"
#include "host_session.h"
#include "options.h"
#include "p2p_session.h"
#include "page_files.h"

namespace {

using namespace vx_animate;

std::string readArchive(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (bytes.empty()) throw std::runtime_error(path + " is empty");
  return bytes;
}

// A number as "%g" would write it in the "C" locale.
void putNumber(std::string& line, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  line.append(buffer, result.ptr);
}

void writeCsv(const std::filesystem::path& path, const Animation& animation) {
  std::ofstream out(path);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  std::string line = "time_ms";
  for (const std::string& channel : animation.channels) line += "," + channel;
  out << line << '\n';
  for (std::size_t row = 0; row < animation.rows.size(); ++row) {
    line.clear();
    putNumber(line, animation.timesMs[row]);
    for (float value : animation.rows[row]) {
      line += ',';
      putNumber(line, static_cast<double>(value));
    }
    out << line << '\n';
  }
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int run(const Options& options) {
  if (options.html) viewerFolder();  // fails before the run when the page is missing
  const Recording recording = readRecording(options.wav);
  const std::string archiveA = readArchive(options.characters[0]);
  const std::string archiveB = options.characters.size() > 1 ? readArchive(options.characters[1]) : std::string();
  std::filesystem::create_directories(options.out);

  check(VX_Initialize(), "VX_Initialize");
  Animation animation;
  if (options.p2pUser) {
    P2PSession session(options, archiveA, archiveB, recording.sample_rate);
    animation = session.run(recording.samples);
  } else {
    HostSession session(options, archiveA, archiveB, recording.sample_rate);
    animation = session.run(recording.samples);
  }
  check(VX_Shutdown(), "VX_Shutdown");
  writeCsv(std::filesystem::path(options.out) / "animation.csv", animation);
  writeWav((std::filesystem::path(options.out) / "audio.wav").string(), animation.audio, animation.sample_rate);
  if (options.html) writePage(options.out, animation, std::filesystem::path(options.wav).filename().string());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vx-animate: %s\n%s", e.what(), kUsage);
    return 2;
  }
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vx-animate: %s\n", e.what());
    VX_Shutdown();
    return 1;
  }
}
