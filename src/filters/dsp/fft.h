#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace pavilion::filters::dsp {

// Radix-2 FFT of a fixed power-of-two size N. The cosine table covers a
// quarter wave (cos(2*pi*i/N) for i = 0 ... N/4); the twiddle factors of
// every stage and the bit-reversal permutations are derived from it once, so
// a transform does no trigonometry. Real and imaginary parts are kept in
// separate arrays while transforming, which lets the butterflies run without
// shuffling.
class Fft {
 public:
  // Throws std::runtime_error when size is not a power of two above 1.
  explicit Fft(std::size_t size);

  std::size_t size() const { return size_; }

  // Transforms every row of size() values of data (forward, unscaled). A
  // length that is not a multiple of size() is reported in the log (ERROR)
  // and the data is left unchanged.
  void transform(std::vector<std::complex<double>>& data);

  // The power |X[k]|^2 of all N bins of the transform of N real values (the
  // imaginary parts zero). Computed through a transform of N/2 points.
  void powerSpectrum(const double* input, std::vector<double>& power);

 private:
  // In-place transform of n points (n a power of two, 1 <= n <= N).
  void transformSplit(double* re, double* im, std::size_t n) const;
  const std::vector<std::size_t>& permutation(std::size_t n) const;
  double cosine(std::size_t k) const;
  double sine(std::size_t k) const;

  std::size_t size_;
  std::vector<double> cosTable_;  // cos(2*pi*i/N), i = 0 ... N/4
  // Stage twiddles exp(-i*pi*k/h) for h = 1, 2, 4, ... N/2 and k < h, stored
  // from index h - 1 on.
  std::vector<double> stageRe_;
  std::vector<double> stageIm_;
  // exp(-2*pi*i*k/N) for k = 0 ... N/2, used to split the half-size transform.
  std::vector<double> splitRe_;
  std::vector<double> splitIm_;
  std::vector<std::size_t> fullOrder_;  // bit reversal of N points
  std::vector<std::size_t> halfOrder_;  // bit reversal of N/2 points
  std::vector<double> re_;
  std::vector<double> im_;
};

}  // namespace pavilion::filters::dsp
