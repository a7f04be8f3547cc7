#include "filters/dsp/fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "logging/log.h"

namespace pavilion::filters::dsp {

namespace {

std::vector<std::size_t> bit_reversal(std::size_t n) {
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < n) ++bits;
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t reversed = 0;
    for (std::size_t b = 0; b < bits; ++b)
      if (i & (std::size_t{1} << b)) reversed |= std::size_t{1} << (bits - 1 - b);
    order[i] = reversed;
  }
  return order;
}

}  // namespace

Fft::Fft(std::size_t size) : size_(size) {
  if (size < 2 || (size & (size - 1)) != 0)
    throw std::runtime_error("Error: the fft dimension must be a multiple of 2.\n");

  const std::size_t quarter = size / 4;
  cos_table_.resize(quarter + 1);
  for (std::size_t i = 0; i <= quarter; ++i)
    cos_table_[i] =
        std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size));

  stage_re_.resize(size - 1);
  stage_im_.resize(size - 1);
  for (std::size_t h = 1; h < size; h *= 2) {
    // exp(-i*pi*k/h) = exp(-2*pi*i*(k*N/(2h))/N)
    for (std::size_t k = 0; k < h; ++k) {
      stage_re_[h - 1 + k] = cosine(k * (size / (2 * h)));
      stage_im_[h - 1 + k] = -sine(k * (size / (2 * h)));
    }
  }
  split_re_.resize(size / 2 + 1);
  split_im_.resize(size / 2 + 1);
  for (std::size_t k = 0; k <= size / 2; ++k) {
    split_re_[k] = k == size / 2 ? -1.0 : cosine(k);
    split_im_[k] = k == size / 2 ? 0.0 : -sine(k);
  }
  full_order_ = bit_reversal(size);
  half_order_ = bit_reversal(size / 2);
  re_.resize(size);
  im_.resize(size);
}

// cos(2*pi*k/N) for k < N/2 from the quarter-wave table. Size 2 has no
// quarter point; its only angle below pi is 0.
double Fft::cosine(std::size_t k) const {
  const std::size_t quarter = size_ / 4;
  if (quarter == 0) return 1.0;
  return k <= quarter ? cos_table_[k] : -cos_table_[size_ / 2 - k];
}

// sin(2*pi*k/N) for k < N/2, i.e. cos(2*pi*(N/4 - k)/N).
double Fft::sine(std::size_t k) const {
  const std::size_t quarter = size_ / 4;
  if (quarter == 0) return 0.0;
  return k <= quarter ? cos_table_[quarter - k] : cos_table_[k - quarter];
}

const std::vector<std::size_t>& Fft::permutation(std::size_t n) const {
  return n == size_ ? full_order_ : half_order_;
}

void Fft::transform_split(double* re, double* im, std::size_t n) const {
  const auto& order = permutation(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < order[i]) {
      std::swap(re[i], re[order[i]]);
      std::swap(im[i], im[order[i]]);
    }
  }
  for (std::size_t half = 1; half < n; half *= 2) {
    const double* w_re = stage_re_.data() + half - 1;
    const double* w_im = stage_im_.data() + half - 1;
    for (std::size_t start = 0; start < n; start += 2 * half) {
      double* a_re = re + start;
      double* a_im = im + start;
      double* b_re = a_re + half;
      double* b_im = a_im + half;
      for (std::size_t k = 0; k < half; ++k) {
        const double odd_re = b_re[k] * w_re[k] - b_im[k] * w_im[k];
        const double odd_im = b_re[k] * w_im[k] + b_im[k] * w_re[k];
        b_re[k] = a_re[k] - odd_re;
        b_im[k] = a_im[k] - odd_im;
        a_re[k] += odd_re;
        a_im[k] += odd_im;
      }
    }
  }
}

void Fft::transform(std::vector<std::complex<double>>& data) {
  if (data.size() % size_ != 0) {
    PAV_LOG(Error) << "Error: the size of the given input does not match that of a matrix with "
                   << size_ << " columns.";
    return;
  }
  for (std::size_t offset = 0; offset < data.size(); offset += size_) {
    for (std::size_t i = 0; i < size_; ++i) {
      re_[i] = data[offset + i].real();
      im_[i] = data[offset + i].imag();
    }
    transform_split(re_.data(), im_.data(), size_);
    for (std::size_t i = 0; i < size_; ++i) data[offset + i] = {re_[i], im_[i]};
  }
}

// The N real values are packed as N/2 complex values z[m] = x[2m] + i x[2m+1]
// and transformed; with Z that transform, the even and odd halves of X are
// E[k] = (Z[k] + conj Z[M-k]) / 2 and O[k] = (Z[k] - conj Z[M-k]) / (2i), and
// X[k] = E[k] + exp(-2*pi*i*k/N) O[k] for k = 0 ... M (Z index taken mod M).
// The bins above M mirror those below it.
void Fft::power_spectrum(const double* input, std::vector<double>& power) {
  const std::size_t m = size_ / 2;
  for (std::size_t i = 0; i < m; ++i) {
    re_[i] = input[2 * i];
    im_[i] = input[2 * i + 1];
  }
  transform_split(re_.data(), im_.data(), m);

  power.resize(size_);
  for (std::size_t k = 0; k <= m; ++k) {
    const std::size_t a = k % m;
    const std::size_t b = (m - k) % m;
    const double even_re = 0.5 * (re_[a] + re_[b]);
    const double even_im = 0.5 * (im_[a] - im_[b]);
    const double odd_re = 0.5 * (im_[a] + im_[b]);
    const double odd_im = -0.5 * (re_[a] - re_[b]);
    const double x_re = even_re + split_re_[k] * odd_re - split_im_[k] * odd_im;
    const double x_im = even_im + split_re_[k] * odd_im + split_im_[k] * odd_re;
    power[k] = x_re * x_re + x_im * x_im;
    if (k > 0 && k < m) power[size_ - k] = power[k];
  }
}

}  // namespace pavilion::filters::dsp
