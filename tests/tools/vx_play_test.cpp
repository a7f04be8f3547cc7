// vx-play from the outside: a packet stream written the way vx-engine
// writes it (Opus audio, quantised motion, the rig in the decoding
// configuration), replayed through the network model, and the WAV and CSV
// files it leaves behind checked against what the sender sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Serializer.pb.h"
#include "codecs/codec_info.h"
#include "codecs/create_codec.h"
#include "support/speech_sample.h"
#include "transport/decoding_configuration.h"
#include "support/archive_builder.h"
#include "support/decoded_configuration.h"
#include "support/face_rig.h"
#include "support/speaking_character.h"
#include "support/stream_sender.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

// Writes a packet stream with its configuration, runs the built vx-play on them as a separate
// process, and judges it by exit code, printed text, animation.csv and audio.wav. The motion kept
// while writing or decoding the stream is the reference: senderMotion turns it into an expected
// value for a playback time, and largestFrameChange into a bound on movement for the impaired
// runs. readCsv and readFloatWav throw on malformed input, which fails the test. A CSV time of
// exactly 0 marks a step before playback has begun, so the motion checks skip such rows but the
// audio length check counts them.
const std::vector<std::string> kChannels{"jaw_open", "smile"};
// At 160 samples of 16 kHz audio a packet covers 10 ms, so 300 packets make 3000 ms. The printed
// counts, the expected end time and the "packet 300" message below all depend on this number.
constexpr std::uint32_t kPackets = 300;
// The successful runs pass no --step-ms, so this has to equal the step vx-play uses by default;
// expectWholeAudio derives the expected sample count from it.
constexpr double kStepMs = 16.667;

// --- the sender's side ------------------------------------------------------

std::string lengthPrefixed(const std::string& bytes) {
  // The prefix is four bytes with the lowest first, whatever the host's byte order: 1000 is 0x3e8
  // and becomes e8 03 00 00. The reading loop in PlaysWhatVxEngineSent and the "overlong" case
  // rely on the same layout.
  const auto size = static_cast<std::uint32_t>(bytes.size());
  std::string out;
  for (int k = 0; k < 4; ++k) out += static_cast<char>((size >> (8 * k)) & 0xffu);
  return out + bytes;
}

// The archive travels as raw bytes inside a protobuf message, so even bytes that are no archive
// give a well-formed message; the "not-archive" case depends on that.
std::string rigMessage(const std::string& archive) {
  Serializer::ControlRig message;
  message.add_data(archive);
  return message.SerializeAsString();
}

std::string archiveBytes(const ArchiveEntries& entries) {
  const std::vector<std::uint8_t> bytes = buildArchive(entries);
  return std::string(bytes.begin(), bytes.end());
}

struct Recording {
  // The configuration lies beside this file under the same name plus ".config", a path the tests
  // rebuild by hand.
  fs::path packets;
  // The motion a receiver decodes, frame by frame.
  std::vector<std::vector<float>> motion;
};

// Three seconds of a voice-like tone and two slowly moving muscles, coded
// with Opus and 8-bit quantisation, written as FILE and FILE.config.
Recording writeRecording(const fs::path& folder, const std::string& rigArchive) {
  TestSender sender({.audioCodec = "opus", .motionCodec = "quantization", .channels = kChannels});
  Recording recording;
  recording.packets = folder / "stream.packets";
  std::string file;
  for (std::uint32_t n = 0; n < kPackets; ++n) {
    // 160 samples at 16 kHz are 10 ms, the frame length senderMotion assumes when it divides a
    // time by 10.
    std::vector<float> audio(160);
    for (std::size_t k = 0; k < audio.size(); ++k) {
      // Time runs on across packets, so the tone has no jump at a packet border: sample 0 of
      // packet 1 is at 160 / 16000 = 0.01 s, right after sample 159 of packet 0.
      const double t = (160.0 * n + static_cast<double>(k)) / 16000.0;
      // The slow factor swings between 0.2 and 1.0, so peaks move between 0.12 and 0.6. That stays
      // clear of clipping and well above the 0.2 that expectWholeAudio asks of the loudest sample.
      audio[k] = static_cast<float>(0.6 * std::sin(2 * std::numbers::pi * 210 * t) * (0.6 + 0.4 * std::sin(7 * t)));
    }
    // The values range from 0.1 to 0.9 and from 0.1 to 0.5, inside a muscle's 0 to 1, so limiting
    // in the rig does not disturb the comparison with the sender's motion.
    const std::vector<float> motion{static_cast<float>(0.5 + 0.4 * std::sin(2 * std::numbers::pi * n / 150.0)),
                                    static_cast<float>(0.3 + 0.2 * std::cos(2 * std::numbers::pi * n / 97.0))};
    // Quantisation rounds the motion, so the decoded values are kept rather than the raw ones; the
    // comparison to within 1e-5 needs what the receiver can really see.
    recording.motion.push_back(sender.decodedMotion(motion));
    file += lengthPrefixed(sender.packet(n, audio, motion, ""));
  }
  writeFile(recording.packets, file);
  writeFile(recording.packets.string() + ".config",
            transport::joinDecodingConfiguration(rigMessage(rigArchive), sender.configuration()));
  return recording;
}

std::string faceArchive() { return archiveBytes({{"face.ctr", faceRigXml(kChannels, 1)}}); }

// --- what vx-play wrote ------------------------------------------------------

struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

Csv readCsv(const fs::path& file) {
  std::istringstream in(readFile(file));
  Csv csv;
  std::string line;
  // An empty file is an error here, while a file with only a header is accepted and gives no rows.
  if (!std::getline(in, line)) throw std::runtime_error(file.string() + " is empty");
  {
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) csv.header.push_back(cell);
  }
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) {
      double value = 0;
      const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
      // The whole cell has to be a number: "1.5x" stops before the end and an empty cell gives an
      // error code, so both throw instead of passing as a shortened value or 0.
      if (error != std::errc() || end != cell.data() + cell.size()) throw std::runtime_error("bad number " + cell);
      row.push_back(value);
    }
    // Equal widths let the tests index any row by a header position. A blank line counts as a row
    // of no cells and throws as well.
    if (row.size() != csv.header.size()) throw std::runtime_error("row of " + std::to_string(row.size()) + " cells");
    csv.rows.push_back(row);
  }
  return csv;
}

struct Wav {
  // The zeros remain when the file has no "fmt " chunk, and the format checks in expectWholeAudio
  // then fail.
  int format = 0, channels = 0, rate = 0, bits = 0;
  std::vector<float> samples;
};

// A mono 32-bit float WAV file, chunk by chunk.
Wav readFloatWav(const fs::path& file) {
  const std::string bytes = readFile(file);
  // Copying avoids an unaligned read through a cast pointer. The value is taken in host byte
  // order, which matches the little-endian fields of a WAV file only on a little-endian host.
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const auto u16 = [&](std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    throw std::runtime_error(file.string() + " is not a WAV file");
  Wav wav;
  // Chunks start after the 12-byte RIFF header, and each has an 8-byte header of its own. Walking
  // them by size finds the samples even when other chunks stand before "data".
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::uint32_t size = u32(at + 4);
    if (at + 8 + size > bytes.size()) throw std::runtime_error("chunk " + id + " cut short");
    if (id == "fmt ") {
      wav.format = u16(at + 8);
      wav.channels = u16(at + 10);
      wav.rate = static_cast<int>(u32(at + 12));
      wav.bits = u16(at + 22);
    } else if (id == "data") {
      wav.samples.resize(size / 4);
      std::memcpy(wav.samples.data(), bytes.data() + at + 8, wav.samples.size() * 4);
    }
    // Chunks are padded to an even length and the padding is not part of the size: a chunk of 5
    // bytes advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1u);
  }
  return wav;
}

// The sender's decoded motion of a channel at a playback time, between
// frames as the player interpolates.
double senderMotion(const Recording& recording, std::size_t channel, double timeMs) {
  // Frames are 10 ms apart, so 25 ms gives position 2.5: frame 2 plus half the way to frame 3. The
  // time must not be negative and the recording must hold at least one frame.
  const double position = timeMs / 10.0;
  const auto frame = static_cast<std::size_t>(std::floor(position));
  // The last frame has no successor to blend with, so its value is held. With 300 frames this
  // applies from 2990 ms onwards.
  if (frame + 1 >= recording.motion.size()) return recording.motion.back()[channel];
  const double fraction = position - static_cast<double>(frame);
  const double here = recording.motion[frame][channel];
  return here + (recording.motion[frame + 1][channel] - here) * fraction;
}

// Takes one maximum over both channels, so the quicker channel sets the bound for the slower one
// too. It indexes by kChannels and therefore suits recordings made by writeRecording; fewer than
// two frames give 0.
double largestFrameChange(const Recording& recording) {
  double largest = 0.0;
  for (std::size_t n = 1; n < recording.motion.size(); ++n)
    for (std::size_t c = 0; c < kChannels.size(); ++c)
      largest = std::max(largest, static_cast<double>(std::fabs(recording.motion[n][c] - recording.motion[n - 1][c])));
  return largest;
}

ToolRun runPlay(const std::vector<std::string>& arguments, const fs::path& scratch) {
  return runTool(builtTool("vx-play"), arguments, scratch);
}

// Buffering and lost packets must not shorten the audio: each CSV row, also one at time 0, stands
// for a full step of samples. For example, 180 rows ask for 180 * 16.667 * 16 = 48000.96 samples.
// A step is about 266.67 samples, so the tolerance of one leaves room for rounding.
void expectWholeAudio(const fs::path& out, const Csv& animation) {
  const Wav wav = readFloatWav(out / "audio.wav");
  EXPECT_EQ(wav.format, 3);  // IEEE float
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, 16000);
  // Every step's samples: the host's time at 16 kHz, to the sample.
  const double requested = static_cast<double>(animation.rows.size()) * kStepMs * 16.0;
  EXPECT_NEAR(static_cast<double>(wav.samples.size()), requested, 1.0);
  EXPECT_TRUE(std::all_of(wav.samples.begin(), wav.samples.end(), [](float s) { return s >= -1.0f && s <= 1.0f; }));
  // A correct length could also come from silence alone; the peak shows that the tone was decoded.
  EXPECT_GT(*std::max_element(wav.samples.begin(), wav.samples.end()), 0.2f) << "no speech was played";
}

// --- tests ------------------------------------------------------------------

TEST(VxPlay, WithoutImpairmentPlaysTheSendersMotionAtThePlaybackTimes) {
  TempFolder folder;
  const Recording recording = writeRecording(folder.path(), faceArchive());
  const fs::path out = folder.path() / "out";
  const ToolRun run = runPlay({"--packets", recording.packets.string(), "--out", out.string(), "--selection", "1"},
                              folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("300 packet(s), 300 delivered, 300 played, 0 lost"), std::string::npos) << run.out;

  const Csv animation = readCsv(out / "animation.csv");
  // Checking the exact column order first is what allows channel c to be read from cell 1 + c
  // below.
  ASSERT_EQ(animation.header, (std::vector<std::string>{"time_ms", "jaw_open.jaw_open", "smile.smile"}));
  std::size_t compared = 0;
  for (const std::vector<double>& row : animation.rows) {
    if (row[0] == 0.0) continue;  // still buffering
    for (std::size_t c = 0; c < kChannels.size(); ++c)
      ASSERT_NEAR(row[1 + c], senderMotion(recording, c, row[0]), 1e-5) << "at " << row[0] << " ms, channel " << c;
    ++compared;
  }
  // All three seconds were played, ending on the last frame.
  EXPECT_GT(compared, 170u);
  // Three seconds hold about 180 steps of 16.667 ms; the count of 170 leaves a few for buffering,
  // and the last time may miss 3000 ms by one step at most.
  EXPECT_NEAR(animation.rows.back()[0], 3000.0, kStepMs);
  expectWholeAudio(out, animation);
}

// The whole road: speech through vx-engine's emitter (the speaking
// character's "ma" engine), its packets played by vx-play.
TEST(VxPlay, PlaysWhatVxEngineSent) {
  TempFolder folder;
  const SpeakingCharacter character;
  writeFile(folder.path() / "voice.zip", character.voice);
  writeFile(folder.path() / "face.zip", character.face);
  const fs::path packets = folder.path() / "speech.packets";
  const ToolRun sent = runTool(builtTool("vx-engine"),
                               {"--resources", (folder.path() / "voice.zip").string(), "--resources",
                                (folder.path() / "face.zip").string(), "--engine", "ma", "--wav",
                                (filtersDataFolder() / "speech_16k.wav").string(), "--out",
                                (folder.path() / "engine").string(), "--packets", packets.string()},
                               folder.path());
  ASSERT_EQ(sent.exitCode, 0) << sent.err;

  // The motion the receiver decodes, frame by frame.
  const DecodedConfiguration configuration = decodeConfiguration(readFile(packets.string() + ".config"));
  // The codec is built from the descriptor in the written configuration, not from settings
  // repeated here, so the test also proves that the configuration describes the packets.
  auto codec = codecs::createCodec(codecs::codecConfigFromInfo(configuration.player.motion_codec_descriptor()));
  ASSERT_NE(codec, nullptr);
  Recording recording{packets, {}};
  const std::string file = readFile(packets);
  for (std::size_t at = 0; at + 4 <= file.size();) {
    std::uint32_t length = 0;
    for (int k = 0; k < 4; ++k) length |= std::uint32_t(static_cast<unsigned char>(file[at + k])) << (8 * k);
    Serializer::Packet packet;
    ASSERT_TRUE(packet.ParseFromArray(file.data() + at + 4, static_cast<int>(length)));
    // The frame index has to equal the number of frames read so far. A gap or a swap would shift
    // the reference motion against the playback time.
    ASSERT_EQ(packet.frame_index(), recording.motion.size());
    std::vector<float> frame;
    ASSERT_TRUE(codec->decode(packet.motion_data(0), frame));
    recording.motion.push_back(frame);
    at += 4 + length;
  }
  ASSERT_GT(recording.motion.size(), 100u);

  const fs::path out = folder.path() / "out";
  const ToolRun run = runPlay({"--packets", packets.string(), "--out", out.string(), "--selection", "1"}, folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Csv animation = readCsv(out / "animation.csv");
  std::size_t compared = 0;
  for (int m = 0; m < kSpeakingMuscles; ++m) {
    const std::string name = "m" + std::to_string(m) + ".m" + std::to_string(m);
    const auto column = std::find(animation.header.begin(), animation.header.end(), name);
    // Columns are looked up by name, so their order is free here; the position found already
    // counts time_ms as column 0.
    ASSERT_NE(column, animation.header.end()) << name;
    const auto c = static_cast<std::size_t>(column - animation.header.begin());
    for (const std::vector<double>& row : animation.rows) {
      if (row[0] == 0.0) continue;
      // A muscle keeps its value within 0 to 1.
      const double expected = std::clamp(senderMotion(recording, static_cast<std::size_t>(m), row[0]), 0.0, 1.0);
      ASSERT_NEAR(row[c], expected, 1e-5) << name << " at " << row[0] << " ms";
      ++compared;
    }
  }
  // A muscle is compared about 0.6 times per 10 ms frame, once for each 16.667 ms step. For 200
  // frames the total over all muscles must exceed 400, so a run that mostly buffered cannot pass.
  EXPECT_GT(compared, 4u * recording.motion.size() / 2);
  expectWholeAudio(out, animation);
}

struct Impairment {
  const char* name;
  std::vector<std::string> arguments;
};

// GoogleTest finds this overload by argument type and prints the name in its reports; without it
// the parameter would appear as a dump of bytes.
void PrintTo(const Impairment& impairment, std::ostream* out) { *out << impairment.name; }

class VxPlayImpaired : public ::testing::TestWithParam<Impairment> {};

TEST_P(VxPlayImpaired, AudioKeepsItsLengthAndMotionStaysContinuous) {
  TempFolder folder;
  const Recording recording = writeRecording(folder.path(), faceArchive());
  const fs::path out = folder.path() / "out";
  std::vector<std::string> arguments{"--packets", recording.packets.string(), "--out", out.string(), "--selection", "1"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const ToolRun run = runPlay(arguments, folder.path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The leading space matters: "30 lost" contains "0 lost" but not " 0 lost". A run that lost
  // nothing would leave the continuity check without a purpose.
  EXPECT_EQ(run.out.find(" 0 lost"), std::string::npos) << "nothing was lost: " << run.out;

  const Csv animation = readCsv(out / "animation.csv");
  expectWholeAudio(out, animation);
  // No step moves a channel further than the sender's own largest change
  // per 10 ms frame, scaled by the playback time the step covers.
  const double largest = largestFrameChange(recording);
  std::size_t playing = 0;
  for (std::size_t i = 1; i < animation.rows.size(); ++i) {
    const std::vector<double>& before = animation.rows[i - 1];
    const std::vector<double>& now = animation.rows[i];
    // The move from a buffering row to the first played one may be a jump from rest, so it is not
    // held to the bound.
    if (before[0] == 0.0) continue;
    ++playing;
    // A step of 16.667 ms covers 1.6667 frames, so a largest change of 0.02 allows about 0.033.
    // The floor of 1 still grants one frame's change when the playback time stands still or moves
    // by less than a frame.
    const double frames = std::max((now[0] - before[0]) / 10.0, 1.0);
    for (std::size_t c = 1; c < now.size(); ++c)
      EXPECT_LE(std::fabs(now[c] - before[c]), largest * frames + 1e-5) << "at " << now[0] << " ms, column " << c;
  }
  EXPECT_GT(playing, 150u);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Networks, VxPlayImpaired,
    ::testing::Values(Impairment{"LossReorderingAndDuplication",
                                 {"--loss", "0.1", "--reorder", "0.1", "--duplicate", "0.1", "--seed", "4"}},
                      Impairment{"LateBursts", {"--burst", "6", "--loss", "0.02", "--seed", "9"}}),
    [](const ::testing::TestParamInfo<Impairment>& info) { return info.param.name; });

TEST(VxPlay, SelectionsChooseTheAnimationColumns) {
  TempFolder folder;
  const Recording recording = writeRecording(folder.path(), faceArchive());
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"0", {"time_ms", "head.tx", "head.ty", "head.tz", "head.rx", "head.ry", "head.rz", "head.sx", "head.sy",
             "head.sz", "blend.w0", "blend.w1", "j0.tx", "j0.ty", "j0.tz", "j0.rx", "j0.ry", "j0.rz", "j0.sx",
             "j0.sy", "j0.sz"}},
      {"1", {"time_ms", "jaw_open.jaw_open", "smile.smile"}},
      {"2", {"time_ms"}},
  };
  for (const auto& [selection, header] : cases) {
    // Each selection writes to its own folder, so a CSV left by an earlier run cannot be mistaken
    // for this one's.
    const fs::path out = folder.path() / (std::string("out") + selection);
    const ToolRun run = runPlay(
        {"--packets", recording.packets.string(), "--out", out.string(), "--selection", selection}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Csv animation = readCsv(out / "animation.csv");
    std::vector<std::string> sorted = animation.header;
    std::vector<std::string> expected = header;
    // Only the columns after the first are sorted: time_ms must lead, while the order of the
    // others is left open.
    std::sort(sorted.begin() + 1, sorted.end());
    std::sort(expected.begin() + 1, expected.end());
    EXPECT_EQ(sorted, expected) << "selection " << selection;
  }
}

// What goes wrong is named in one line on standard error, with a non-zero
// exit.
struct FailureCase {
  // Also steers the test: "NoArguments" is compared by text to leave out even the usual options,
  // so renaming that case changes what it runs.
  const char* name;
  // "good", "missing", "cut", "overlong", "short-config", "no-config",
  // "not-archive", "no-stream"
  const char* files;
  std::vector<std::string> arguments;
  const char* message;
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

// Cases marked "good" have intact files and go wrong through their arguments; the others have
// usual arguments and one spoiled file. Messages are fragments, found anywhere in the error line.
const FailureCase kFailureCases[] = {
    {"NoArguments", "good", {}, "usage: vx-play"},
    {"UnknownOption", "good", {"--frobnicate", "1"}, "unknown option --frobnicate"},
    {"MissingValue", "good", {"--loss"}, "missing value after --loss"},
    {"LossAboveOne", "good", {"--loss", "1.5"}, "loss must be a probability"},
    {"LossNotANumber", "good", {"--loss", "lots"}, "--loss needs a number"},
    {"StepOfZero", "good", {"--step-ms", "0"}, "--step-ms must be above 0"},
    {"BurstNegative", "good", {"--burst", "-1"}, "burst must be from 0"},
    {"SelectionThree", "good", {"--selection", "3"}, "--selection must be 0, 1 or 2"},
    {"MissingPackets", "missing", {}, "no file"},
    {"LengthCutShort", "cut", {}, "packet 300 has a length cut short"},
    {"PacketCutShort", "overlong", {}, "announces 1000 bytes but only"},
    {"MissingConfiguration", "no-config", {}, ".config"},
    {"ConfigurationShorterThanItsRig", "short-config", {}, "shorter than the rig message"},
    {"RigArchiveThatIsNotAnArchive", "not-archive", {}, "not a readable archive"},
    {"ConfigurationWithoutStreams", "no-stream", {}, "describes no stream that can be played"},
};

class VxPlayFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(VxPlayFailure, ExitsWithOneLineNamingTheProblem) {
  const FailureCase& failure = GetParam();
  TempFolder folder;
  const std::string files = failure.files;
  const Recording recording = writeRecording(folder.path(), files == "not-archive" ? "not an archive" : faceArchive());
  const fs::path packets = recording.packets;
  const fs::path config = packets.string() + ".config";
  if (files == "missing") fs::remove(packets);
  if (files == "no-config") fs::remove(config);
  // The stray bytes follow 300 whole packets numbered 0 to 299, so they are read as half of the
  // length of packet 300.
  if (files == "cut") writeFile(packets, readFile(packets) + "\x01\x02");
  // The prefix e8 03 00 00 announces 1000 bytes, but the five of "short" follow. The explicit
  // count of 4 is needed because the literal contains zero bytes, at which a plain C string would
  // end.
  if (files == "overlong") writeFile(packets, readFile(packets) + lengthPrefixed("short").replace(0, 4, "\xe8\x03\0\0", 4));
  // The first four bytes give the rig message's length: 255 announced, three present.
  if (files == "short-config") writeFile(config, std::string("\xff\x00\x00\x00", 4) + "rig");
  // A rig length of zero passes the length check, so the failure has to come from the player
  // configuration after it.
  if (files == "no-stream") writeFile(config, std::string(4, '\0') + "not a player configuration");

  std::vector<std::string> arguments;
  if (failure.name != std::string("NoArguments"))
    arguments = {"--packets", packets.string(), "--out", (folder.path() / "out").string()};
  arguments.insert(arguments.end(), failure.arguments.begin(), failure.arguments.end());
  const ToolRun run = runPlay(arguments, folder.path());
  EXPECT_NE(run.exitCode, 0);
  // A hang also ends in a non-zero code, so it is ruled out separately from an orderly failure.
  EXPECT_NE(run.exitCode, 124) << "the tool did not finish";
  EXPECT_EQ(run.out, "");
  // Must stop the test here: for empty text, size() - 1 wraps round to npos, which is also what
  // find returns, and the one-line check below would pass.
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
  EXPECT_EQ(run.err.rfind("vx-play: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(failure.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, VxPlayFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pavilion::test
