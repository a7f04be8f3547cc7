/*
 * Feeds the same noise to a Downsampler and to an engine::Resampler, and compares counts, held
 * outputs and running sums after every 10 ms. A second test covers non-finite input and reset().
 */
#include "filters/dsp/downsampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/resampler.h"

namespace pavilion::filters::dsp {
namespace {

// The primed downsampler gives exactly what a fresh resampler gives, for
// ratios of one and of many phases, fed in pieces of the engine's size.
TEST(Downsampler, GivesTheOutputsOfAFreshResamplerAndTheirSums) {
  struct Rates {
    int in;
    int out;
  };
  for (const Rates r :
       {Rates{16000, 4000}, Rates{44100, 4000}, Rates{8000, 4000}, Rates{48000, 8000}}) {
    std::mt19937 random(static_cast<unsigned>(r.in));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> input(static_cast<std::size_t>(r.in) / 2);  // 0.5 s
    for (double& x : input) x = uniform(random);

    engine::Resampler fresh(r.in, r.out, 1000.0, 1);
    std::vector<double> expected;
    Downsampler down(r.in, r.out, 400);
    const std::size_t step = static_cast<std::size_t>(r.in) / 100;
    double sum = 0.0, squares = 0.0;
    for (std::size_t at = 0; at + step <= input.size(); at += step) {
      const std::span<const double> piece(input.data() + at, step);
      const auto before = static_cast<std::int64_t>(expected.size());
      // process() returns the number of outputs since the start, not of this call, so the new ones
      // are those from index `before` on.
      const std::int64_t produced = fresh.process(piece);
      if (produced > before) {
        const auto outputs = fresh.output_at(before);
        expected.insert(expected.end(), outputs.begin(), outputs.end());
      }
      // Sums run over every output so far, also those no longer held: 0.5 s at 4000 Hz gives about
      // 2000 outputs, while 400 are kept.
      for (std::size_t k = static_cast<std::size_t>(before); k < expected.size(); ++k) {
        sum += expected[k];
        squares += expected[k] * expected[k];
      }
      for (std::size_t p = 0; p < piece.size(); p += Downsampler::kPiece)
        down.push(piece.subspan(p, std::min<std::size_t>(Downsampler::kPiece, piece.size() - p)));
      // Counts and values must match exactly although the two get the input in different portions.
      ASSERT_EQ(down.total(), produced) << r.in;
      // The newest `capacity` outputs are held; older ones read as 0.
      for (std::int64_t i = std::max<std::int64_t>(0, produced - 400); i < produced; ++i)
        ASSERT_EQ(down.at(i), expected[static_cast<std::size_t>(i)]) << r.in << " output " << i;
      if (produced > 400) {
        EXPECT_EQ(down.at(produced - 401), 0.0);
      }
      EXPECT_EQ(down.at(produced), 0.0);
    }
    EXPECT_NEAR(down.sum(), sum, 1e-9);
    EXPECT_NEAR(down.sumOfSquares(), squares, 1e-9);
  }
}

TEST(Downsampler, NonFiniteSamplesEnterAsZeroAndResetStartsOver) {
  std::vector<double> bad(160, 0.25);
  // One NaN added to a running sum would stay there for good, so such samples must be replaced on
  // entry.
  bad[10] = NAN;
  bad[20] = -INFINITY;
  std::vector<double> good = bad;
  good[10] = good[20] = 0.0;
  Downsampler a(16000, 4000, 100), b(16000, 4000, 100);
  a.push(bad);
  b.push(good);
  // 160 samples at a ratio of 4 give 40 outputs.
  ASSERT_EQ(a.total(), 40);
  for (std::int64_t i = 0; i < 40; ++i) EXPECT_EQ(a.at(i), b.at(i)) << i;
  EXPECT_TRUE(std::isfinite(a.sumOfSquares()));
  a.reset();
  EXPECT_EQ(a.total(), 0);
  EXPECT_EQ(a.sum(), 0.0);
  // Matching b's first push shows that reset() also clears the filter's history, not just the
  // counters.
  a.push(good);
  for (std::int64_t i = 0; i < 40; ++i) EXPECT_EQ(a.at(i), b.at(i)) << i;
}

}  // namespace
}  // namespace pavilion::filters::dsp
