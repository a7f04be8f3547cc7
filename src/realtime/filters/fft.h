#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace pavilion::realtime {

// In-place radix-2 complex FFT of a fixed power-of-two size. The cosine table
// covers a quarter wave (cos(2*pi*i/N) for i = 0 ... N/4); the twiddle factors
// and the bit-reversal permutation are derived from it once, so a transform
// does no trigonometry.
class Fft {
 public:
  // Throws std::runtime_error when size is not a power of two above 1.
  explicit Fft(std::size_t size);

  std::size_t size() const { return size_; }

  // Transforms every row of size() values of data (forward, unscaled). A
  // length that is not a multiple of size() is reported on standard output
  // and the data is left unchanged.
  void transform(std::vector<std::complex<double>>& data) const;

  // Replaces each value by its power |re|^2 + |im|^2 after transform().
  static void to_power(const std::vector<std::complex<double>>& spectrum,
                       std::vector<double>& power);

 private:
  void transform_row(std::complex<double>* row) const;
  double cosine(std::size_t k) const;
  double sine(std::size_t k) const;

  std::size_t size_;
  std::vector<double> cos_table_;               // cos(2*pi*i/N), i = 0 ... N/4
  std::vector<std::complex<double>> twiddles_;  // exp(-2*pi*i*k/N), k < N/2
  std::vector<std::size_t> bit_reversed_;
};

}  // namespace pavilion::realtime
