/*
 * Tests the path from a window of samples to its cepstral coefficients: AudioToPowerSpectrum, then
 * PowerSpectrumToMel, then MelToMFCC, with MfccChain running them under one MfccSettings. Limits
 * are tested both on the settings and on the single processors, which can be built without
 * validate(). The later tests cover silence, the optional noise floor, and agreement with a
 * reference implementation on recorded speech.
 */
#include "filters/dsp/mfcc_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "filters/dsp/audio_to_power_spectrum.h"
#include "filters/dsp/framer.h"
#include "filters/dsp/mel_to_mfcc.h"
#include "filters/dsp/power_spectrum_to_mel.h"
#include "support/reference_mfcc.h"
#include "support/speech_sample.h"

namespace pavilion::filters::dsp {
namespace {

struct SizeCase {
  int sample_rate, widthMs, shiftMs;
  int window, hop, fft, bins;
};

TEST(MfccSettings, DerivesWindowHopFftAndBinCounts) {
  // Window and hop round to the nearest sample: 25 ms at 22050 Hz is 551.25, so 551, and 10 ms is
  // 220.5, so 221. The FFT size is the next power of two that holds the window. The bin count is
  // 8000 Hz over the bin spacing, rounded down: 22050 / 1024 is about 21.53 Hz, which gives 371.
  const SizeCase cases[] = {
      {16000, 25, 10, 400, 160, 512, 256},   {22050, 25, 10, 551, 221, 1024, 371},
      {44100, 25, 10, 1103, 441, 2048, 371}, {16000, 32, 16, 512, 256, 512, 256},
      {48000, 20, 10, 960, 480, 1024, 170},
  };
  for (const auto& c : cases) {
    MfccSettings s;
    s.sample_rate = c.sample_rate;
    s.frameWidthMs = c.widthMs;
    s.frameShiftMs = c.shiftMs;
    EXPECT_NO_THROW(s.validate());
    EXPECT_EQ(s.windowLength(), c.window) << c.sample_rate;
    EXPECT_EQ(s.hopLength(), c.hop) << c.sample_rate;
    EXPECT_EQ(s.fftSize(), c.fft) << c.sample_rate;
    EXPECT_EQ(PowerSpectrumToMel(s.fftSize(), s.numMel, s.sample_rate).binCount(), c.bins);
  }
  EXPECT_EQ(MfccSettings{}.samplesPerStep(), 160);
}

TEST(MfccSettings, RefusesConfigurationsThatCannotWork) {
  // Each case starts from the defaults, which are valid, and the word must appear in the error so
  // that the user learns which setting to change. With 1025 bands the window is widened to 200 ms,
  // because its 2048 bins leave the limit of 1024 as the only reason to refuse.
  const std::pair<MfccSettings, std::string> cases[] = {
      {MfccSettings{.lifter = 0}, "\"lifter\""},
      {MfccSettings{.floorDbfs = 1.0}, "\"floor_dbfs\""},
      {MfccSettings{.floorDbfs = -201.0}, "\"floor_dbfs\""},
      {MfccSettings{.frameShiftMs = 0}, "\"frame_shift_ms\""},
      {MfccSettings{.frameWidthMs = -5}, "\"frame_width_ms\""},
      {MfccSettings{.numMfcc = 0}, "\"num_mfcc\""},
      {MfccSettings{.numMel = 0}, "\"num_mel\""},
      {MfccSettings{.sample_rate = 0}, "window"},
      // More bands than the 256 bins below 8 kHz, or than the limit of 1024.
      {MfccSettings{.numMel = 257}, "\"num_mel\""},
      {MfccSettings{.numMel = 100'000'000}, "\"num_mel\""},
      {MfccSettings{.numMel = INT_MAX}, "\"num_mel\""},
      {MfccSettings{.frameWidthMs = 200, .numMel = 1025}, "\"num_mel\""},
      // More coefficients than bands.
      {MfccSettings{.numMfcc = 24}, "\"num_mfcc\""},
      {MfccSettings{.numMfcc = INT_MAX}, "\"num_mfcc\""},
      // 1 ms at 400 Hz is 0.4 samples: a hop of 0 would never move on.
      {MfccSettings{.sample_rate = 400, .frameShiftMs = 1}, "hop"},
  };
  for (const auto& [settings, word] : cases) {
    try {
      settings.validate();
      ADD_FAILURE() << word << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
    }
  }
}

TEST(MfccSettings, AcceptsAsManyBandsAsBinsUpToTheLimitAndAsManyCoefficientsAsBands) {
  // 200 ms windows at 16 kHz: 4096-point spectra, 2048 bins below 8 kHz.
  const MfccSettings settings{.frameWidthMs = 200, .numMfcc = 1024, .numMel = 1024};
  EXPECT_NO_THROW(settings.validate());
  MfccChain chain(settings);
  std::vector<double> mfcc;
  // analyse() takes one whole window: 200 ms at 16 kHz is 3200 samples.
  chain.analyse(std::vector<double>(3200, 0.0), mfcc);
  EXPECT_EQ(mfcc.size(), 1024u);
  EXPECT_NO_THROW((MfccSettings{.numMfcc = 23, .numMel = 23}.validate()));
  EXPECT_NO_THROW((MfccSettings{.numMel = 256}.validate()));
}

TEST(MfccChain, ProcessorsRefuseSizesBeyondTheirTables) {
  // 512 points at 16 kHz give 256 bins below 8 kHz, one too few for 257 bands. With 8192 points
  // there are 4096 bins, so there only the limit of 1024 bands applies.
  EXPECT_THROW(PowerSpectrumToMel(512, 257, 16000), std::runtime_error);
  EXPECT_THROW(PowerSpectrumToMel(512, INT_MAX, 16000), std::runtime_error);
  EXPECT_THROW(PowerSpectrumToMel(8192, 1025, 16000), std::runtime_error);
  EXPECT_NO_THROW(PowerSpectrumToMel(8192, 1024, 16000));
  EXPECT_THROW(MelToMFCC(23, 24, 22), std::runtime_error);
  EXPECT_THROW(MelToMFCC(INT_MAX, 13, 22), std::runtime_error);
  EXPECT_THROW(MelToMFCC(1025, 13, 22), std::runtime_error);
}

TEST(MfccChain, RefusesSampleRatesBelow16000Hz) {
  MfccSettings s;
  s.sample_rate = 8000;
  // At 8000 Hz a 256-point spectrum has bins 31.25 Hz apart, so reaching 8 kHz would take 256 of
  // them, but only 128 lie below half the rate.
  EXPECT_EQ(s.windowLength(), 200);
  EXPECT_EQ(s.fftSize(), 256);
  try {
    MfccChain chain(s);
    FAIL() << "8000 Hz accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "PowerSpectrumToMel: Too many frequency bins requested. It's possible the audio "
                 "sample rate is lower than 16000Hz (which is not allowed)");
  }
}

TEST(MfccChain, RefusesPreemphasisOutsideZeroToOneOnTheFirstWindow) {
  for (double a : {1.5, -0.1}) {
    // Construction stands outside the try block: the parameter is accepted there and refused only
    // by process().
    AudioToPowerSpectrum spectrum(400, a);
    std::vector<double> out;
    try {
      spectrum.process(std::vector<double>(400, 0.1), out);
      ADD_FAILURE() << a << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "AudioToPowerSpectrum: preemphasis parameter is not between 0 and 1.");
    }
  }
  for (double a : {0.0, 1.0}) {
    AudioToPowerSpectrum spectrum(400, a);
    std::vector<double> out;
    EXPECT_NO_THROW(spectrum.process(std::vector<double>(400, 0.1), out));
  }
}

TEST(MfccChain, ProcessorsRefuseInputsOfTheWrongLength) {
  std::vector<double> out;
  AudioToPowerSpectrum spectrum(400, 0.97);
  PowerSpectrumToMel mel(512, 23, 16000);
  MelToMFCC dct(23, 13, 22);
  EXPECT_THROW(spectrum.process(std::vector<double>(399), out), std::runtime_error);
  // 257 is the length of a one-sided 512-point spectrum; the mel stage wants all 512 values.
  EXPECT_THROW(mel.process(std::vector<double>(257), out), std::runtime_error);
  EXPECT_THROW(dct.process(std::vector<double>(22), out), std::runtime_error);
}

TEST(MfccChain, SilenceGivesTheLogFloorInEveryBandAndAsEnergy) {
  PowerSpectrumToMel mel(512, 23, 16000);
  std::vector<double> bands;
  mel.process(std::vector<double>(512, 0.0), bands);
  // The floor keeps the logarithm finite: log(1e-20) is about -46.05, where log(0) would be minus
  // infinity.
  for (double b : bands) EXPECT_DOUBLE_EQ(b, std::log(1e-20));

  MfccChain chain(MfccSettings{});
  std::vector<double> mfcc;
  chain.analyse(std::vector<double>(400, 0.0), mfcc);
  ASSERT_EQ(mfcc.size(), 13u);
  // Element 0 holds the log energy in place of the first DCT coefficient, so the result still has
  // 13 values.
  EXPECT_DOUBLE_EQ(mfcc[0], std::log(1e-20));
  // A constant log spectrum has no cepstral shape: the DCT rows beyond 0 sum to 0.
  for (std::size_t j = 1; j < mfcc.size(); ++j) EXPECT_NEAR(mfcc[j], 0.0, 1e-9) << j;
}

// Windows of one near-silence: digital zeros, 16-bit dither of one step
// (-1, 0, +1) or white noise at `levelDb`, from a fixed generator.
std::vector<double> quietWindow(const std::string& kind, std::uint32_t seed, double levelDb = -70.0) {
  std::vector<double> window(400, 0.0);
  std::uint32_t state = seed;
  auto uniform = [&state] {
    // The unsigned product wraps modulo 2^32 by design. The upper 24 bits divided by 2^24 give a
    // value in [0, 1), never 1 itself.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  for (double& sample : window) {
    if (kind == "dither") {
      // Since uniform() stays below 1, the cast yields 0, 1 or 2, and so -1, 0 or +1 steps of
      // 1/32768.
      sample = (static_cast<int>(uniform() * 3.0) - 1) / 32768.0;
    } else if (kind == "noise") {  // a sum of 12 uniforms: near Gaussian, variance 1
      // Twelve uniforms have mean 6 and variance 12 * 1/12 = 1. The level is in decibels of power,
      // so the amplitude factor divides by 20: -50 dB gives about 0.00316.
      double sum = -6.0;
      for (int k = 0; k < 12; ++k) sum += uniform();
      sample = sum * std::pow(10.0, levelDb / 20.0);
    }
  }
  double mean = 0.0;  // the framer removes the DC offset
  for (double sample : window) mean += sample / 400.0;
  for (double& sample : window) sample -= mean;
  return window;
}

TEST(MfccChain, NoiseFloorMakesDigitalSilenceAndDitherTheSameFrame) {
  MfccChain floored(MfccSettings{.floorDbfs = -80.0});
  MfccChain plain(MfccSettings{});
  std::vector<double> zeros, dither, plainZeros, plainDither;
  floored.analyse(quietWindow("zeros", 1), zeros);
  plain.analyse(quietWindow("zeros", 1), plainZeros);
  // Without a floor the two differ by far (the log energy by about 30).
  plain.analyse(quietWindow("dither", 1), plainDither);
  // One-step dither has a power of about 2/3 of a squared step, near -92 dB. Over 400 samples its
  // log energy is about -15, against -46 for zeros.
  EXPECT_GT(plainDither[0] - plainZeros[0], 25.0);
  // 1e-8 of power per sample over 399 degrees of freedom.
  EXPECT_NEAR(zeros[0], std::log(399e-8), 1e-9);
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    // Dither lies about 12 dB under the floor, and many seeds are tried because the spectrum of a
    // single window has random peaks. Equality this tight needs a floor that replaces lower
    // values; one that added its power would let the dither shift the result.
    floored.analyse(quietWindow("dither", seed), dither);
    for (std::size_t j = 0; j < zeros.size(); ++j) EXPECT_DOUBLE_EQ(dither[j], zeros[j]) << seed << " " << j;
  }
}

TEST(MfccChain, NoiseFloorLeavesWhatIsAboveItAlone) {
  MfccChain floored(MfccSettings{.floorDbfs = -80.0});
  MfccChain plain(MfccSettings{});
  const auto speech = test::loadSpeech16k();
  const auto loud = std::max_element(speech.begin(), speech.end());
  // The window is centred on the highest sample, which must lie at least 200 samples from either
  // end of the recording.
  const std::vector<double> window(loud - 200, loud + 200);
  std::vector<double> a, b;
  floored.analyse(window, a);
  plain.analyse(window, b);
  for (std::size_t j = 0; j < a.size(); ++j) EXPECT_NEAR(a[j], b[j], 1e-9 * std::max(1.0, std::abs(b[j]))) << j;
}

// The floor of each band is what white noise at the floor's level gives it on
// average: noise 20 dB above the floor passes almost untouched, and its mean
// band energies match the floor's shape 20 dB up.
TEST(MfccChain, BandFloorsFollowTheSpectrumOfWhiteNoiseAtTheirLevel) {
  AudioToPowerSpectrum spectrum(400, 0.97);
  PowerSpectrumToMel mel(512, 23, 16000);
  std::vector<double> expected;
  spectrum.whiteNoisePower(std::pow(10.0, -5.0), expected);  // -50 dB
  PowerSpectrumToMel floored(512, 23, 16000);
  // setFloor() takes a power spectrum and turns it into one floor per band. Processing an all-zero
  // spectrum then reads those floors back as logarithms.
  floored.setFloor(expected);
  std::vector<double> floorBands;
  floored.process(std::vector<double>(512, 0.0), floorBands);

  std::vector<double> mean(23, 0.0), power, bands;
  const int windows = 400;
  for (int w = 0; w < windows; ++w) {
    spectrum.process(quietWindow("noise", 7u + static_cast<std::uint32_t>(w), -50.0), power);
    mel.process(power, bands);
    // The mean is taken over energies, so the logarithm is undone first; averaging the logarithms
    // would come out too low.
    for (std::size_t b = 0; b < 23; ++b) mean[b] += std::exp(bands[b]) / windows;
  }
  // Band 0 spans one bin next to DC, where DC removal takes most of the noise.
  for (std::size_t b = 1; b < 23; ++b) EXPECT_NEAR(std::log(mean[b]), floorBands[b], 0.25) << b;
}

TEST(MfccChain, MelBandsSpan20HzTo8kHzWithTriangularWeights) {
  PowerSpectrumToMel mel(512, 23, 16000);
  const auto& bands = mel.bands();
  ASSERT_EQ(bands.size(), 23u);
  // 20 Hz lies between bins 0 and 1 (31.25 Hz apart): the first band starts at bin 1.
  EXPECT_EQ(bands.front().start, 1);
  // Start plus size is one past the band's last bin. 8 kHz is bin 256, so the last bin used is
  // 255.
  EXPECT_EQ(bands.back().start + static_cast<int>(bands.back().weights.size()), 256);
  for (const auto& band : bands)
    for (double w : band.weights) {
      EXPECT_GT(w, 0.0);
      EXPECT_LE(w, 1.0);
    }
}

// Every window the framer cuts from the speech recording, pushed in 10 ms
// pieces, agrees with the reference computed on the same samples.
TEST(MfccChain, AgreesWithTheReferenceOnSpeech) {
  const auto speech = test::loadSpeech16k();
  ASSERT_GT(speech.size(), 16000u);
  const MfccSettings settings;
  Framer framer(settings.windowLength(), settings.hopLength(), 0);
  MfccChain chain(settings);

  std::vector<double> window, mfcc;
  double worst = 0;
  int windows = 0;
  for (std::size_t at = 0; at + 160 <= speech.size(); at += 160) {
    framer.push(speech.data() + at, 160);
    while (framer.cut(window)) {
      // Window k starts at sample 160 * k because the hop is whole and has no correction. The
      // reference gets the raw samples, while `window` has already lost its DC offset.
      const auto start = speech.begin() + windows * 160;
      const auto expected = test::referenceMfcc({start, start + 400});
      chain.analyse(window, mfcc);
      ASSERT_EQ(mfcc.size(), expected.size());
      for (std::size_t j = 0; j < mfcc.size(); ++j) {
        // The error is relative, but the divisor is at least 1e-3 so that a coefficient near 0
        // does not inflate it.
        const double error =
            std::abs(mfcc[j] - expected[j]) / std::max(std::abs(expected[j]), 1e-3);
        worst = std::max(worst, error);
        EXPECT_LT(error, 1e-6) << "window " << windows << " coefficient " << j;
      }
      ++windows;
    }
  }
  // Samples after the last full piece of 160 are never pushed. For 16400 samples, 16320 are pushed
  // and 1 + 15920 / 160 = 100 windows result. The check also fails if the framer cuts nothing and
  // the comparisons above never run.
  EXPECT_EQ(windows, static_cast<int>(1 + (speech.size() / 160 * 160 - 400) / 160));
  RecordProperty("worst_relative_error", std::to_string(worst));
}

}  // namespace
}  // namespace pavilion::filters::dsp
