// Recorded audio in its WAV file: 32-bit float mono samples read back
// exactly, and every other or damaged file refused with its reason before
// anything is allocated for it.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "data/audio.h"
#include "data/wav_format.h"
#include "support/event_types.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "support/wav_bytes.h"

namespace pavilion::test {
namespace {

// WAV files are built byte by byte in memory or saved through data::Audio, then read by
// parseFloatWav directly or through the resource manager. A good file must give back the very same
// floats, and a bad one must give a reason and no samples. This helper supplies sample data by
// writing the bit pattern of each float as four little-endian bytes.
std::string floatBytes(std::initializer_list<float> values) {
  std::string out;
  for (float value : values) putLittleEndian(out, std::bit_cast<std::uint32_t>(value), 4);
  return out;
}

TEST(AudioFile, SavesAndLoadsEverySampleExactly) {
  registerEventTypes();
  TempFolder folder;
  // The very small values, down to the smallest float above zero, would be lost in any conversion
  // to integer samples, so they show that the floats are stored as they are.
  const std::vector<float> samples{0.0f, -1.0f, 1.0f, 1e-7f, -0.333333343f, std::numeric_limits<float>::denorm_min()};
  data::Audio audio(samples, 48000);
  ASSERT_TRUE(audio.valid());
  audio.path().setPath((folder.path() / "take.wav").string());
  ASSERT_EQ(audio.save(), resources::StatusOk);
  // The header takes 44 bytes and the six samples take 24, so the file has 68.
  EXPECT_EQ(readFile(folder.path() / "take.wav").size(), 44 + samples.size() * 4);
  auto loaded = resources::ResourceManager::instance()->load<data::Audio>((folder.path() / "take.wav").string());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->sampleRate(), 48000.0);
  EXPECT_EQ(loaded->floatSamples(), samples);
  // The duration is in milliseconds: six samples at 48000 Hz last 0.125 ms.
  EXPECT_DOUBLE_EQ(loaded->duration(), 6 * 1000.0 / 48000.0);
  EXPECT_EQ(loaded->shifted(10.0), nullptr);
}

TEST(AudioFile, ReadsTheExtensibleFormWithAFloatSubformat) {
  std::string fmt;
  // 0xFFFE marks the extensible form, in which the real sample format stands in the subformat
  // further on and not in this field.
  putLittleEndian(fmt, 0xFFFE, 2);
  putLittleEndian(fmt, 1, 2);
  putLittleEndian(fmt, 16000, 4);
  // Bytes per second: 16000 samples of 4 bytes each. The next field is the 4 bytes of one sample.
  putLittleEndian(fmt, 64000, 4);
  putLittleEndian(fmt, 4, 2);
  putLittleEndian(fmt, 32, 2);
  // 22 bytes follow this field: 2 for the valid bits, 4 for the channel mask and 16 for the
  // subformat.
  putLittleEndian(fmt, 22, 2);
  putLittleEndian(fmt, 32, 2);
  putLittleEndian(fmt, 4, 4);
  // The subformat begins with the format number, and 3 means IEEE floats. The 14 bytes after it
  // are filler here, so the file parses only if the reader goes by the first two bytes.
  putLittleEndian(fmt, 3, 2);
  fmt += std::string(14, '\x01');
  std::string bytes = "RIFF";
  // The RIFF size is left at 0 and the file must still parse, so the reader cannot depend on it.
  putLittleEndian(bytes, 0, 4);
  bytes += "WAVEfmt ";
  putLittleEndian(bytes, static_cast<std::uint32_t>(fmt.size()), 4);
  bytes += fmt + "LIST";
  // The stated size 3 leaves out the pad byte that brings the next chunk to an even offset. A
  // reader that did not skip the pad would look for the next chunk name one byte early and miss
  // "data".
  putLittleEndian(bytes, 3, 4);
  bytes += "abc";
  bytes += '\0';  // pad byte of the odd chunk
  bytes += "data";
  putLittleEndian(bytes, 4, 4);
  bytes += floatBytes({0.25f});
  data::FloatWav wav;
  std::string error;
  ASSERT_TRUE(data::parseFloatWav(bytes, wav, error)) << error;
  EXPECT_EQ(wav.sampleRate, 16000u);
  EXPECT_EQ(wav.samples, std::vector<float>{0.25f});
}

// reason is only a part of the expected message, so the test searches for it and does not compare
// the whole text.
struct BadWav {
  const char* name;
  std::string bytes;
  const char* reason;
};

// googletest finds this function by its argument type and uses it to show the parameter, so a
// failure prints the case name instead of raw bytes.
void PrintTo(const BadWav& bad, std::ostream* out) { *out << bad.name; }

class BadWavFiles : public testing::TestWithParam<BadWav> {};

TEST_P(BadWavFiles, AreRefusedWithTheirReason) {
  data::FloatWav wav;
  std::string error;
  EXPECT_FALSE(data::parseFloatWav(GetParam().bytes, wav, error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  // The samples must stay empty even when the fault comes late, as with a NaN that follows a good
  // sample.
  EXPECT_TRUE(wav.samples.empty());
}

const std::string kOne = floatBytes({0.5f});

// The third argument of wavBytes is the size that the data chunk states. 0xFFFFFFF0 is 4294967280,
// while only the 4 bytes of one float follow. Samples are counted from 0, so a NaN after one good
// value is sample 1. NoData keeps 36 bytes, 12 of RIFF header and 24 of format chunk, and so ends
// just before the data chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadWavFiles,
    testing::Values(BadWav{"Empty", "", "not a RIFF/WAVE file"},
                    BadWav{"NotRiff", "RIFX\0\0\0\0WAVE", "not a RIFF/WAVE file"},
                    BadWav{"Pcm16", wavBytes({1, 1, 16000, 16}, "\0\0"), "not 32-bit floats (format 1, 16 bits)"},
                    BadWav{"Double", wavBytes({3, 1, 16000, 64}, std::string(8, '\0')), "(format 3, 64 bits)"},
                    BadWav{"Stereo", wavBytes({3, 2, 16000, 32}, kOne + kOne), "2 channels; one is required"},
                    BadWav{"RateZero", wavBytes({3, 1, 0, 32}, kOne), "the sample rate 0 Hz is outside"},
                    BadWav{"RateAbsurd", wavBytes({3, 1, 4000000000u, 32}, kOne), "4000000000 Hz is outside"},
                    BadWav{"DataLongerThanTheFile", wavBytes({}, kOne, 0xFFFFFFF0u),
                           "states 4294967280 bytes but only 4 follow"},
                    BadWav{"PartialSample", wavBytes({}, kOne + std::string(2, '\0')), "does not hold whole samples"},
                    BadWav{"NotANumber", wavBytes({}, kOne + floatBytes({std::numeric_limits<float>::quiet_NaN()})),
                           "sample 1 is not a finite number"},
                    BadWav{"Infinite", wavBytes({}, floatBytes({std::numeric_limits<float>::infinity()})),
                           "sample 0 is not a finite number"},
                    BadWav{"NoData", wavBytes({}, "").substr(0, 36), "the file has no data chunk"},
                    BadWav{"NoFormat", std::string("RIFF\0\0\0\0WAVEdata\4\0\0\0", 20) + kOne,
                           "the file has no format chunk"}));

TEST(AudioFile, AFileThatDoesNotReadMakesTheAudioInvalid) {
  registerEventTypes();
  TempFolder folder;
  writeFile(folder.path() / "take.wav", wavBytes({1, 1, 16000, 16}, "\0\0"));
  // The capture must begin before the load, because the caller gets only a null pointer and the
  // reason goes to the log.
  CapturedLog log;
  EXPECT_EQ(resources::ResourceManager::instance()->load<data::Audio>((folder.path() / "take.wav").string()), nullptr);
  EXPECT_NE(log.finish().find("Audio: take.wav: the samples are not 32-bit floats"), std::string::npos);
}

TEST(AudioFile, ARateOutsideTheRangeMakesTheAudioInvalid) {
  CapturedLog log;
  EXPECT_FALSE(data::Audio({0.5f}, 0).valid());
  // The limit itself is a valid rate, as the next check shows, and one more is refused.
  EXPECT_FALSE(data::Audio({0.5f}, data::kMaxWavSampleRate + 1).valid());
  EXPECT_TRUE(data::Audio({0.5f}, data::kMaxWavSampleRate).valid());
}

}  // namespace
}  // namespace pavilion::test
