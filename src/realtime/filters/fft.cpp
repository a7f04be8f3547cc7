/*
 * Computes the transform in two stages: the constructor builds the tables, then each row is put
 * into bit-reversed order and combined in passes of doubling length. Transforms only read the
 * tables, so one object can serve many buffers.
 */
#include "realtime/filters/fft.h"

#include <cmath>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace pavilion::realtime {

Fft::Fft(std::size_t size) : size_(size) {
  // A power of two has a single bit set, so clearing its lowest bit leaves zero; 12 & 11 is 8 and
  // is refused.
  if (size < 2 || (size & (size - 1)) != 0)
    throw std::runtime_error("Error: the fft dimension must be a multiple of 2.\n");

  const std::size_t quarter = size / 4;
  cos_table_.resize(quarter + 1);
  for (std::size_t i = 0; i <= quarter; ++i)
    cos_table_[i] =
        std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size));

  // The cosine table must be filled by now, since cosine() and sine() read it. The minus sign
  // makes the transform a forward one.
  twiddles_.resize(size / 2);
  for (std::size_t k = 0; k < size / 2; ++k) twiddles_[k] = {cosine(k), -sine(k)};

  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < size) ++bits;
  bit_reversed_.resize(size);
  // Mirrors the index bits: for size 8, 3 (011) maps to 6 (110).
  for (std::size_t i = 0; i < size; ++i) {
    std::size_t reversed = 0;
    for (std::size_t b = 0; b < bits; ++b)
      if (i & (std::size_t{1} << b)) reversed |= std::size_t{1} << (bits - 1 - b);
    bit_reversed_[i] = reversed;
  }
}

// cos(2*pi*k/N) for k < N/2 from the quarter-wave table. Sizes 2 has no
// quarter point; its only angles are 0 (and pi, never asked for).
double Fft::cosine(std::size_t k) const {
  const std::size_t quarter = size_ / 4;
  if (quarter == 0) return 1.0;
  // The second quarter mirrors the first with the sign changed: for size 8, k = 3 gives
  // -cos_table_[1], the cosine of 135 degrees.
  return k <= quarter ? cos_table_[k] : -cos_table_[size_ / 2 - k];
}

// sin(2*pi*k/N) for k < N/2, i.e. cos(2*pi*(N/4 - k)/N).
double Fft::sine(std::size_t k) const {
  const std::size_t quarter = size_ / 4;
  if (quarter == 0) return 0.0;
  // For size 8, k = 3 reads cos_table_[1], which is the sine of 135 degrees.
  return k <= quarter ? cos_table_[quarter - k] : cos_table_[k - quarter];
}

void Fft::transform(std::vector<std::complex<double>>& data) const {
  if (data.size() % size_ != 0) {
    std::cout << "Error: the size of the given input does not match that of a matrix with " << size_
              << " columns.\n";
    return;
  }
  for (std::size_t offset = 0; offset < data.size(); offset += size_)
    transform_row(data.data() + offset);
}

void Fft::transform_row(std::complex<double>* row) const {
  // Swapping only when i is the smaller index handles each pair once; a second swap would undo the
  // first.
  for (std::size_t i = 0; i < size_; ++i)
    if (i < bit_reversed_[i]) std::swap(row[i], row[bit_reversed_[i]]);

  // Each pass joins neighbouring transforms of length half into one of twice the length. The
  // stride picks the matching twiddles from the full-size table: for size 8, half is 1, 2, 4 and
  // stride 4, 2, 1.
  for (std::size_t half = 1; half < size_; half *= 2) {
    const std::size_t stride = size_ / (2 * half);
    for (std::size_t start = 0; start < size_; start += 2 * half) {
      for (std::size_t k = 0; k < half; ++k) {
        // Written out: std::complex's operator* adds NaN recovery we do not need.
        const std::complex<double> w = twiddles_[k * stride];
        const std::complex<double> b = row[start + k + half];
        const std::complex<double> odd{b.real() * w.real() - b.imag() * w.imag(),
                                       b.real() * w.imag() + b.imag() * w.real()};
        // The difference is stored first because the next line overwrites row[start + k], which
        // both results need.
        row[start + k + half] = row[start + k] - odd;
        row[start + k] += odd;
      }
    }
  }
}

void Fft::to_power(const std::vector<std::complex<double>>& spectrum, std::vector<double>& power) {
  power.resize(spectrum.size());
  // std::norm is the squared magnitude, with no square root taken.
  for (std::size_t i = 0; i < spectrum.size(); ++i) power[i] = std::norm(spectrum[i]);
}

}  // namespace pavilion::realtime
