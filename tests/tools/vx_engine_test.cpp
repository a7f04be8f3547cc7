// vx-engine from the outside: archives written to files, the committed
// speech recording, the program started as a user starts it, and the CSV
// files it leaves behind checked against references computed here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/network_engine_config.h"
#include "support/reference_lstm.h"
#include "support/cmvn_stats_writer.h"
#include "support/reference_mfcc.h"
#include "support/speech_features_engine.h"
#include "support/speech_sample.h"
#include "support/archive_builder.h"
#include "support/nnet_writer.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace pavilion::test {
namespace {

namespace fs = std::filesystem;

// Runs vx-engine on real speech or on small made-up WAV files and checks the CSV files it leaves,
// or the one line it prints when it refuses. The success tests pack an engine with writeArchive,
// run the program through runTool, pass the result to expectSuccess and read the output with
// readCsv. The numbers are then compared with references computed independently, each later stage
// starting from the program's own recording of the stage before it. The failure tests check the
// exit code, the error text and that no output folder appears.
fs::path speechWav() { return filtersDataFolder() / "speech_16k.wav"; }

ToolRun runTool(const std::vector<std::string>& arguments, const fs::path& scratch) {
  // The call must be qualified: inside this unnamed namespace the plain name finds the
  // two-argument function, which hides the three-argument one from the support header.
  return pavilion::test::runTool(builtTool("vx-engine"), arguments, scratch);
}

fs::path writeArchive(const fs::path& folder, const ArchiveEntries& entries) {
  const std::vector<std::uint8_t> bytes = buildArchive(entries);
  // The name is fixed, so a second archive written into the same folder replaces the first; a test
  // needing two must use two folders.
  const fs::path file = folder / "resources.zip";
  writeFile(file, std::string(bytes.begin(), bytes.end()));
  return file;
}

// A 16-bit PCM WAV file of silence.
void writeWav(const fs::path& file, int channels, int sampleRate, int frames) {
  std::string bytes;
  // Appends the low `size` bytes of the value, least significant first, as WAV requires: 44100 is
  // 0xAC44, so put(44100, 4) writes 44 AC 00 00.
  auto put = [&](std::uint32_t value, int size) {
    for (int k = 0; k < size; ++k) bytes += static_cast<char>((value >> (8 * k)) & 0xff);
  };
  // Two bytes per sample and one sample per channel in each frame: 1600 stereo frames give 1600 *
  // 2 * 2 = 6400 bytes.
  const std::uint32_t dataSize = static_cast<std::uint32_t>(frames * channels * 2);
  bytes += "RIFF";
  // The RIFF size counts what follows its own field: 4 bytes of "WAVE", 24 for the format chunk
  // with its header and 8 for the data chunk's header, which makes 36. With 6400 bytes of data the
  // field holds 6436.
  put(36 + dataSize, 4);
  bytes += "WAVEfmt ";
  // Length of the format chunk, that is the six fields from the PCM tag to the bits per sample.
  put(16, 4);
  put(1, 2);  // PCM
  put(static_cast<std::uint32_t>(channels), 2);
  put(static_cast<std::uint32_t>(sampleRate), 4);
  // Bytes per second, then bytes per frame: 64000 and 4 for stereo at 16000 Hz. Both have to agree
  // with the channel count and the 16 bits below.
  put(static_cast<std::uint32_t>(sampleRate * channels * 2), 4);
  put(static_cast<std::uint32_t>(channels * 2), 2);
  put(16, 2);
  bytes += "data";
  put(dataSize, 4);
  // Signed 16-bit samples are silent at zero, so zero bytes are enough.
  bytes.append(dataSize, '\0');
  writeFile(file, bytes);
}

struct Csv {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
  // Both lookups are checked, so a row or column out of range throws and fails the test instead of
  // reading past the end.
  double at(std::size_t row, std::size_t column) const { return rows.at(row).at(column); }
};

std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  // getline reports no cell after a final comma, so "a,b," would pass for two cells; this adds the
  // empty third one. An empty line gives no cells at all.
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// Every row must have as many numbers as the header has names.
Csv readCsv(const fs::path& file) {
  // Problems are thrown rather than asserted because the function returns a value; GoogleTest
  // turns the exception into a failure of the running test.
  if (!fs::is_regular_file(file)) throw std::runtime_error(file.string() + " was not written");
  std::ifstream in(file);
  Csv csv;
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error(file.string() + " is empty");
  csv.header = splitLine(line);
  for (std::size_t number = 2; std::getline(in, line); ++number) {
    const std::vector<std::string> cells = splitLine(line);
    // This also rejects a blank line in the middle of the file, which splits into no cells.
    if (cells.size() != csv.header.size())
      throw std::runtime_error(file.string() + " line " + std::to_string(number) + " has " +
                               std::to_string(cells.size()) + " fields");
    std::vector<double> row;
    for (const std::string& cell : cells) {
      std::size_t used = 0;
      row.push_back(std::stod(cell, &used));
      // stod stops at the first character it cannot use, so "1.5x" converts with used at 3 while
      // the cell has 4 characters. Comparing the two catches such leftovers.
      if (used != cell.size() || cell.empty())
        throw std::runtime_error(file.string() + " line " + std::to_string(number) + ": bad number " + cell);
    }
    csv.rows.push_back(std::move(row));
  }
  return csv;
}

// Lists every entry whatever its extension, so an unexpected file of any kind breaks the
// comparison in the test. Directory order is unspecified, hence the sort; it goes by text, which
// would place filter_10 before filter_2. A folder that does not exist makes the iterator throw.
std::vector<std::string> csvFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The normalised frame n (0-based) from the MFCC frames up to it: the
// prior's weight falls by 1/min_window per frame; then the mean of every
// frame so far; from max_window frames on, of the last max_window.
std::vector<double> referenceCmvn(const std::vector<std::vector<double>>& frames, std::size_t n, int minWindow,
                                  int maxWindow) {
  const std::size_t seen = n + 1;
  std::vector<double> out(13);
  for (int j = 0; j < 13; ++j) {
    const double priorMean = speechPriorMean(j);
    // The second moment of the prior, since variance is the mean square minus the squared mean.
    // Moments can be blended linearly with those of the frames, which variances cannot.
    const double priorMeansq = priorMean * priorMean + kSpeechPriorVariance;
    double mean = 0, meansq = 0;
    std::size_t first = 0;
    double weight = 0;
    if (seen <= static_cast<std::size_t>(minWindow)) {
      // Up to min_window frames, the prior fills the part the frames do not yet cover. With
      // min_window 20 and 5 frames seen, the prior weighs 0.75 and each frame 0.05, together 1. At
      // 20 frames the prior's weight reaches 0.
      const double priorWeight = 1.0 - double(seen) / minWindow;
      mean = priorWeight * priorMean;
      meansq = priorWeight * priorMeansq;
      weight = 1.0 / minWindow;
    } else {
      // The window ends at the current frame. With max_window 100 and 150 frames seen, count is
      // 100 and first is 50, so frames 50 to 149 weigh 0.01 each; with 30 seen, all 30 count.
      const std::size_t count = std::min<std::size_t>(seen, static_cast<std::size_t>(maxWindow));
      first = seen - count;
      weight = 1.0 / double(count);
    }
    for (std::size_t k = first; k < seen; ++k) {
      mean += frames[k][j] * weight;
      meansq += frames[k][j] * frames[k][j] * weight;
    }
    // Rounding can push the variance of a nearly constant coefficient just below zero, so it is
    // clamped before the root. The small constant then keeps the divisor above zero, and a
    // constant coefficient comes out as about 0.
    out[j] = (frames[n][j] - mean) / std::sqrt(std::max(meansq - mean * mean, 0.0) + 1e-16);
  }
  return out;
}

void expectSuccess(const ToolRun& run) {
  // A failed ASSERT leaves only this helper, not the test that called it. The error text is
  // printed with it because it usually says why the run stopped.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("recording(s) written"), std::string::npos) << run.out;
}

TEST(VxEngine, WritesMfccAndNormalisedFramesOfSpeech) {
  constexpr int kMinWindow = 20;
  constexpr int kMaxWindow = 100;
  TempFolder folder;
  std::vector<double> mean(13);
  // The statistics in the archive use the same prior as referenceCmvn; if the two differed, the
  // first min_window - 1 frames would not match.
  for (int j = 0; j < 13; ++j) mean[j] = speechPriorMean(j);
  const fs::path archive = writeArchive(
      folder.path(),
      {{"voice.m.engine", kSpeechFeaturesEngine},
       {"voice.rt_norm", "<rt_norm min_window=\"" + std::to_string(kMinWindow) + "\" max_window=\"" +
                             std::to_string(kMaxWindow) + "\" normalize_variance=\"true\"/>"},
       {"voice.cmvn_stats", cmvnStatsFor(mean, std::vector<double>(13, kSpeechPriorVariance), 50)}});
  const fs::path out = folder.path() / "out";

  const ToolRun run = runTool({"--resources", archive.string(), "--engine", "m", "--wav", speechWav().string(),
                               "--out", out.string()},
                              folder.path());
  expectSuccess(run);
  // One file per pass-through filter, named by its place in the filter list.
  ASSERT_EQ(csvFiles(out), (std::vector<std::string>{"filter_1.csv", "filter_3.csv"}));
  const Csv mfcc = readCsv(out / "filter_1.csv");
  const Csv normalised = readCsv(out / "filter_3.csv");
  ASSERT_EQ(mfcc.header.size(), 13u);
  ASSERT_EQ(normalised.header.size(), 13u);

  // One frame per 10 ms step from the third step on (the last step padded).
  const std::vector<double> speech = loadSpeech16k();
  // Rounds up to whole steps of 160 samples, 10 ms at 16 kHz. A frame spans 400 samples, so two
  // steps (320) are too few and the third (480) completes the first frame. As an example, 1000
  // samples make 7 steps and 5 frames.
  const std::size_t steps = (speech.size() + 159) / 160;
  ASSERT_EQ(mfcc.rows.size(), steps - 2);
  ASSERT_EQ(normalised.rows.size(), mfcc.rows.size());

  std::vector<double> padded = speech;
  // Fills the last step with zeros. The last frame starts at step - 3 and ends 80 samples before
  // the padded end, so start + 400 below stays inside the vector.
  padded.resize(steps * 160, 0.0);
  for (std::size_t n = 0; n < mfcc.rows.size(); ++n) {
    const auto start = padded.begin() + static_cast<std::ptrdiff_t>(160 * n);
    const std::vector<double> expected = referenceMfcc({start, start + 400});
    // The tolerance is relative for large coefficients and absolute for small ones: 0.05 around an
    // expected -50, but 0.001 around 0.2.
    for (std::size_t j = 0; j < 13; ++j)
      ASSERT_NEAR(mfcc.at(n, j), expected[j], 1e-3 * std::max(1.0, std::abs(expected[j])))
          << "frame " << n << " coefficient " << j;
  }
  for (std::size_t n = 0; n < normalised.rows.size(); ++n) {
    // Starts from the MFCC rows the program wrote, not from the reference ones, so the deviation
    // allowed above does not leak into this tighter check.
    const std::vector<double> expected = referenceCmvn(mfcc.rows, n, kMinWindow, kMaxWindow);
    for (std::size_t j = 0; j < 13; ++j)
      ASSERT_NEAR(normalised.at(n, j), expected[j], 1e-4 * std::max(1.0, std::abs(expected[j])))
          << "frame " << n << " coefficient " << j;
  }
}

TEST(VxEngine, WritesMotionOfAGeneratedNetworkUnderItsTargetNames) {
  constexpr int kTargets = 6;
  const std::vector<int> splice{-2, -1, 0, 1, 2};
  // A fixed seed gives the same network on every run, so a failure can be repeated.
  std::mt19937 random(51);
  // The input width of 65 is the 5 spliced frames times 13 coefficients; changing the splice list
  // or the feature size means changing it too. The affine layer's 16 columns must likewise equal
  // the LSTM's output width.
  const LstmWeights lstm = randomLstm(random, 65, 16, 0.3f);
  const DenseMatrix affine = randomMatrix(random, kTargets, 16, 1.0f);
  const std::vector<float> bias = randomVector(random, kTargets, 0.1f);
  std::vector<std::string> targets;
  for (int k = 0; k < kTargets; ++k) targets.push_back("muscle" + std::to_string(k));
  const std::string network =
      NnetWriter().begin().splice(13, splice).lstm(lstm).affine(affine, bias).end().targets(targets).bytes();

  TempFolder folder;
  const fs::path archive = writeArchive(folder.path(), {{"voice.m.engine", kMotionEngineConfig},
                                                        {"voice.rt_norm", R"(<rt_norm min_window="20" max_window="100"/>)"},
                                                        {"voice.cmvn_stats",
                                                         cmvnStatsFor(std::vector<double>(13, -2.0),
                                                                        std::vector<double>(13, 4.0), 50)},
                                                        {"voice.rt_lstm_msynth", R"(<rt_lstm_msynth energy_scale="0.5"/>)"},
                                                        {"voice.lstm_msynth.nnet", network}});
  const fs::path out = folder.path() / "out";

  const ToolRun run = runTool({"--resources", archive.string(), "--engine", "m", "--wav", speechWav().string(),
                               "--out", out.string()},
                              folder.path());
  expectSuccess(run);
  ASSERT_EQ(csvFiles(out), (std::vector<std::string>{"filter_2.csv", "filter_4.csv"}));
  const Csv normalised = readCsv(out / "filter_2.csv");
  const Csv motion = readCsv(out / "filter_4.csv");
  ASSERT_EQ(normalised.header.size(), 13u);
  EXPECT_EQ(motion.header, targets);
  ASSERT_GT(normalised.rows.size(), 100u);
  // The splice holds back two frames.
  ASSERT_EQ(motion.rows.size(), normalised.rows.size() - 2);

  std::vector<std::vector<float>> inputs;
  for (const std::vector<double>& row : normalised.rows) {
    std::vector<float> frame(row.begin(), row.end());
    // Only coefficient 0 is scaled, by the 0.5 set in the rt_lstm_msynth entry above; the other
    // twelve enter the network as recorded.
    frame[0] *= 0.5f;  // energy_scale
    inputs.push_back(frame);
  }
  // The cells carry state from one step to the next, so the loop below must call step once per
  // frame, in order from frame 0.
  ReferenceLstm cells(lstm);
  const auto joined = referenceSplice(inputs, splice);
  for (std::size_t n = 0; n < motion.rows.size(); ++n) {
    const std::vector<float> expected = referenceAffine(affine, bias, cells.step(joined[n]));
    for (std::size_t k = 0; k < kTargets; ++k) {
      // Reading "nan" or "inf" with stod succeeds, so a network that blew up is reported here as
      // such and not as a plain difference.
      ASSERT_TRUE(std::isfinite(motion.at(n, k))) << "frame " << n << " target " << k;
      ASSERT_NEAR(motion.at(n, k), expected[k], 1e-4) << "frame " << n << " target " << k;
    }
  }
}

// The archive given last is searched first: with two archives holding an
// engine of the same name, the later one's engine runs.
TEST(VxEngine, SearchesTheLastArchiveFirst) {
  TempFolder folder;
  const ArchiveEntries features{
      {"voice.m.engine", kSpeechFeaturesEngine},
      {"voice.rt_norm", R"(<rt_norm min_window="20" max_window="100"/>)"},
      {"voice.cmvn_stats", cmvnStatsFor(std::vector<double>(13, -2.0), std::vector<double>(13, 4.0), 50)}};
  // Connections number the source as node 0 and the filters from 1, while output files use the
  // place in the filter list from 0. The pass-through filter is therefore node 2 here but writes
  // filter_1.csv.
  const ArchiveEntries mfccOnly{{"voice.m.engine", R"(<engine>
  <filters>
    <filter type="rt_mfcc"/>
    <filter type="rt_debugpt"/>
  </filters>
  <connections>
    <connection>0,resampled_audio,1,audio</connection>
    <connection>1,mfcc,2,input</connection>
  </connections>
</engine>)"}};
  // Separate folders, because writeArchive gives both archives the same file name.
  fs::create_directories(folder.path() / "a");
  fs::create_directories(folder.path() / "b");
  const fs::path withFeatures = writeArchive(folder.path() / "a", features);
  const fs::path withMfccOnly = writeArchive(folder.path() / "b", mfccOnly);

  struct Order {
    fs::path first, last;
    std::vector<std::string> files;
  };
  // Running both orders shows that position decides and not content. One file means the MFCC-only
  // engine ran, two mean the one with normalisation did.
  const Order orders[] = {{withFeatures, withMfccOnly, {"filter_1.csv"}},
                          {withMfccOnly, withFeatures, {"filter_1.csv", "filter_3.csv"}}};
  int caseNumber = 0;
  for (const Order& order : orders) {
    // Each order gets its own folder; files left by the first run would otherwise count in the
    // second listing.
    const fs::path out = folder.path() / ("out" + std::to_string(caseNumber++));
    const ToolRun run = runTool({"--resources", order.first.string(), "--resources", order.last.string(), "--engine",
                                 "m", "--wav", speechWav().string(), "--out", out.string()},
                                folder.path());
    expectSuccess(run);
    EXPECT_EQ(csvFiles(out), order.files) << "last archive " << order.last;
  }
}

// What goes wrong is named in one line on standard error, with a non-zero
// exit and no output folder.
struct FailureCase {
  // Also becomes the suffix of the test's name, so it must be unique and may hold only letters,
  // digits and underscores.
  const char* name;
  const char* archive;  // "good", "missing", "text", "unfed" or "node255"
  const char* letters;
  const char* wav;  // "speech", "stereo", "44100" or "missing"
  // A part of the expected error line, searched for anywhere in it.
  const char* message;
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

// Each case spoils one thing and keeps the rest valid, so the message can be traced to that one
// cause.
const FailureCase kFailureCases[] = {
    {"MissingArchive", "missing", "m", "speech", "no archive file"},
    {"ArchiveThatIsNotZip", "text", "m", "speech", "cannot open archive"},
    {"UnknownEngineLetters", "good", "q", "speech", "*.q.engine"},
    {"EngineLettersWithPathCharacters", "good", "../m", "speech", "engine letters may hold only"},
    {"MissingWav", "good", "m", "missing", "cannot read"},
    {"StereoWav", "good", "m", "stereo", "2 channels; only mono"},
    {"UnsupportedSampleRate", "good", "m", "44100", "44100 Hz; supported rates"},
    {"FilterThatNothingFeeds", "unfed", "m", "speech",
     "the graph cannot make progress: node 2 (rt_debugpt) has no input connected"},
    {"ConnectionFromANodePastTheGraph", "node255", "m", "speech",
     "Bad pin connection: Filter 255 pin mfcc to Filter 2 pin input. ( no such node; the nodes are 0 to 3 )"},
};

class VxEngineFailure : public ::testing::TestWithParam<FailureCase> {};

// Source -> MFCC (node 1) and a pass-through filter (node 2) fed by the
// given connection, or by none.
std::string mfccEngineFeeding(const std::string& connection) {
  std::string text = R"(<engine><filters><filter type="rt_mfcc"/><filter type="rt_debugpt"/></filters>)"
                     R"(<connections><connection>0,resampled_audio,1,audio</connection>)";
  // Without a connection the element is left out altogether, since an empty one would be a
  // different mistake from an unfed filter.
  if (!connection.empty()) text += "<connection>" + connection + "</connection>";
  return text + "</connections></engine>";
}

TEST_P(VxEngineFailure, ExitsWithOneLineNamingTheProblem) {
  const FailureCase& failure = GetParam();
  TempFolder folder;
  // The value for "missing": no branch below matches it, so the path is used without a file being
  // written.
  fs::path archive = folder.path() / "absent.zip";
  // The fields are C strings, so one side becomes a std::string to compare the text and not the
  // pointers.
  if (std::string(failure.archive) == "good") {
    archive = writeArchive(folder.path(),
                           {{"voice.m.engine", kSpeechFeaturesEngine},
                            {"voice.rt_norm", R"(<rt_norm min_window="20" max_window="100"/>)"},
                            {"voice.cmvn_stats", cmvnStatsFor(std::vector<double>(13, -2.0),
                                                                std::vector<double>(13, 4.0), 50)}});
  } else if (std::string(failure.archive) == "text") {
    archive = folder.path() / "notes.zip";
    writeFile(archive, "these are notes, not an archive\n");
  } else if (std::string(failure.archive) == "unfed") {
    archive = writeArchive(folder.path(), {{"voice.m.engine", mfccEngineFeeding("")}});
  } else if (std::string(failure.archive) == "node255") {
    // With two filters the nodes run from 0 to 3, so 255 lies far outside the graph while the
    // receiving end, node 2, is valid.
    archive = writeArchive(folder.path(), {{"voice.m.engine", mfccEngineFeeding("255,mfcc,2,input")}});
  }
  fs::path wav = speechWav();
  const std::string kind = failure.wav;
  if (kind == "stereo") {
    wav = folder.path() / "stereo.wav";
    // The rate is the supported 16000 Hz, so only the second channel can be the reason for
    // refusal; the next case is mono for the same purpose.
    writeWav(wav, 2, 16000, 1600);
  } else if (kind == "44100") {
    wav = folder.path() / "cd.wav";
    writeWav(wav, 1, 44100, 4410);
  } else if (kind == "missing") {
    wav = folder.path() / "absent.wav";
  }
  const fs::path out = folder.path() / "out";

  const ToolRun run = runTool(
      {"--resources", archive.string(), "--engine", failure.letters, "--wav", wav.string(), "--out", out.string()},
      folder.path());
  EXPECT_NE(run.exitCode, 0);
  // Checked on its own because a run that did not finish also has a non-zero exit code and would
  // pass as a refusal.
  EXPECT_NE(run.exitCode, 124) << "the tool did not finish";
  EXPECT_EQ(run.out, "");
  // Must come before the next check and stop the test: on empty text, find gives npos and size() -
  // 1 wraps round to that same value, so the comparison would succeed.
  ASSERT_FALSE(run.err.empty());
  // The first newline has to be the last character, which means exactly one line, and one that is
  // ended.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
  // rfind with position 0 tries a match only at the start, so this is a prefix test.
  EXPECT_EQ(run.err.rfind("vx-engine: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(failure.message), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, VxEngineFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(VxEngine, RefusesIncompleteCommandLinesWithTheUsage) {
  TempFolder folder;
  // In turn: no arguments, no --resources, an option without its value, and an option the program
  // does not know.
  const std::vector<std::vector<std::string>> commandLines{
      {},
      {"--engine", "m", "--wav", speechWav().string(), "--out", (folder.path() / "out").string()},
      {"--resources", "a.zip", "--engine"},
      {"--resources", "a.zip", "--letters", "m"},
  };
  for (const auto& arguments : commandLines) {
    const ToolRun run = runTool(arguments, folder.path());
    EXPECT_EQ(run.exitCode, 1) << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // Also covers empty error output, which the one-line check above would let through.
    EXPECT_NE(run.err.find("usage: vx-engine --resources"), std::string::npos) << run.err;
  }
  // The second command line names this folder and lacks only the archive, so a program that
  // created its output too early would leave it behind.
  EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

}  // namespace
}  // namespace pavilion::test
