/*
 * Checks the transform and the power spectrum against a directly summed DFT on random data, for
 * sizes from 2 to 512. Two further tests cover bad input: a wrong size makes the constructor
 * throw, while data of the wrong length is logged and left as it was.
 */
#include "filters/dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "support/log_capture.h"

namespace pavilion::filters::dsp {
namespace {

// Unscaled forward transform. The phase repeats every n steps, so k * t is reduced modulo n first,
// which keeps the angle within one turn and its rounding error small: for n = 8, k = 3, t = 5, 15
// becomes 7.
std::vector<std::complex<double>> directDft(const std::vector<std::complex<double>>& x) {
  const auto n = x.size();
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t t = 0; t < n; ++t)
      out[k] += x[t] * std::polar(1.0, -2 * std::numbers::pi * double(k * t % n) / double(n));
  return out;
}

class FftSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FftSizes, MatchesTheDirectTransformOnEveryRow) {
  const std::size_t n = GetParam();
  std::mt19937 random(7);
  std::normal_distribution<double> normal;
  // Two rows stored one after the other; each must be transformed by itself, in place.
  std::vector<std::complex<double>> data(2 * n);
  for (auto& v : data) v = {normal(random), normal(random)};

  Fft fft(n);
  auto transformed = data;
  fft.transform(transformed);
  for (std::size_t row = 0; row < 2; ++row) {
    const std::vector<std::complex<double>> input(data.begin() + row * n,
                                                  data.begin() + (row + 1) * n);
    const auto expected = directDft(input);
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_NEAR(transformed[row * n + k].real(), expected[k].real(), 1e-9) << n << " " << k;
      EXPECT_NEAR(transformed[row * n + k].imag(), expected[k].imag(), 1e-9) << n << " " << k;
    }
  }
}

TEST_P(FftSizes, PowerSpectrumOfRealValuesMatchesTheDirectTransform) {
  const std::size_t n = GetParam();
  std::mt19937 random(11);
  std::normal_distribution<double> normal;
  std::vector<double> real(n);
  std::vector<std::complex<double>> complex(n);
  for (std::size_t i = 0; i < n; ++i) complex[i] = real[i] = normal(random);

  Fft fft(n);
  std::vector<double> power;
  fft.powerSpectrum(real.data(), power);
  const auto expected = directDft(complex);
  // All n bins are returned, including the upper half that mirrors the lower for real input.
  ASSERT_EQ(power.size(), n);
  for (std::size_t k = 0; k < n; ++k)
    EXPECT_NEAR(power[k], std::norm(expected[k]), 1e-9 * (1 + std::norm(expected[k])))
        << n << " " << k;
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FftSizes, ::testing::Values(2, 4, 8, 64, 512));

TEST(Fft, RefusesSizesThatAreNotPowersOfTwo) {
  // 400 is even but no power of two, and 1 is refused although it is 2^0.
  for (std::size_t size : {0, 1, 3, 400}) {
    try {
      Fft fft(size);
      ADD_FAILURE() << "size " << size << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Error: the fft dimension must be a multiple of 2.\n");
    }
  }
}

TEST(Fft, LeavesDataThatIsNotWholeRowsUnchangedAndSaysSo) {
  Fft fft(8);
  // One and a half rows of 8: even the complete first row must stay untouched.
  std::vector<std::complex<double>> data(12, {1.0, 2.0});
  test::QuietRun run;
  fft.transform(data);
  EXPECT_EQ(
      run.messages(),
      std::vector<std::string>{
          "Error: the size of the given input does not match that of a matrix with 8 columns."});
  EXPECT_EQ(run.standardOutput(), "");
  EXPECT_EQ(run.standardError(), "");
  for (const auto& v : data) EXPECT_EQ(v, std::complex<double>(1.0, 2.0));
}

}  // namespace
}  // namespace pavilion::filters::dsp
