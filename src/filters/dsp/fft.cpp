#include "filters/dsp/fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "logging/log.h"

namespace pavilion::filters::dsp {

namespace {

std::vector<std::size_t> bitReversal(std::size_t n) {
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
  cosTable_.resize(quarter + 1);
  for (std::size_t i = 0; i <= quarter; ++i)
    cosTable_[i] =
        std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size));

  stageRe_.resize(size - 1);
  stageIm_.resize(size - 1);
  for (std::size_t h = 1; h < size; h *= 2) {
    // exp(-i*pi*k/h) = exp(-2*pi*i*(k*N/(2h))/N)
    for (std::size_t k = 0; k < h; ++k) {
      stageRe_[h - 1 + k] = cosine(k * (size / (2 * h)));
      stageIm_[h - 1 + k] = -sine(k * (size / (2 * h)));
    }
  }
  splitRe_.resize(size / 2 + 1);
  splitIm_.resize(size / 2 + 1);
  for (std::size_t k = 0; k <= size / 2; ++k) {
    splitRe_[k] = k == size / 2 ? -1.0 : cosine(k);
    splitIm_[k] = k == size / 2 ? 0.0 : -sine(k);
  }
  fullOrder_ = bitReversal(size);
  halfOrder_ = bitReversal(size / 2);
  re_.resize(size);
  im_.resize(size);
}

// cos(2*pi*k/N) for k < N/2 from the quarter-wave table. Size 2 has no
// quarter point; its only angle below pi is 0.
double Fft::cosine(std::size_t k) const {
  const std::size_t quarter = size_ / 4;
  if (quarter == 0) return 1.0;
  return k <= quarter ? cosTable_[k] : -cosTable_[size_ / 2 - k];
}

// sin(2*pi*k/N) for k < N/2, i.e. cos(2*pi*(N/4 - k)/N).
double Fft::sine(std::size_t k) const {
  const std::size_t quarter = size_ / 4;
  if (quarter == 0) return 0.0;
  return k <= quarter ? cosTable_[quarter - k] : cosTable_[k - quarter];
}

const std::vector<std::size_t>& Fft::permutation(std::size_t n) const {
  return n == size_ ? fullOrder_ : halfOrder_;
}

void Fft::transformSplit(double* re, double* im, std::size_t n) const {
  const auto& order = permutation(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < order[i]) {
      std::swap(re[i], re[order[i]]);
      std::swap(im[i], im[order[i]]);
    }
  }
  for (std::size_t half = 1; half < n; half *= 2) {
    const double* wRe = stageRe_.data() + half - 1;
    const double* wIm = stageIm_.data() + half - 1;
    for (std::size_t start = 0; start < n; start += 2 * half) {
      double* aRe = re + start;
      double* aIm = im + start;
      double* bRe = aRe + half;
      double* bIm = aIm + half;
      for (std::size_t k = 0; k < half; ++k) {
        const double oddRe = bRe[k] * wRe[k] - bIm[k] * wIm[k];
        const double oddIm = bRe[k] * wIm[k] + bIm[k] * wRe[k];
        bRe[k] = aRe[k] - oddRe;
        bIm[k] = aIm[k] - oddIm;
        aRe[k] += oddRe;
        aIm[k] += oddIm;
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
    transformSplit(re_.data(), im_.data(), size_);
    for (std::size_t i = 0; i < size_; ++i) data[offset + i] = {re_[i], im_[i]};
  }
}

// The N real values are packed as N/2 complex values z[m] = x[2m] + i x[2m+1]
// and transformed; with Z that transform, the even and odd halves of X are
// E[k] = (Z[k] + conj Z[M-k]) / 2 and O[k] = (Z[k] - conj Z[M-k]) / (2i), and
// X[k] = E[k] + exp(-2*pi*i*k/N) O[k] for k = 0 ... M (Z index taken mod M).
// The bins above M mirror those below it.
void Fft::powerSpectrum(const double* input, std::vector<double>& power) {
  const std::size_t m = size_ / 2;
  for (std::size_t i = 0; i < m; ++i) {
    re_[i] = input[2 * i];
    im_[i] = input[2 * i + 1];
  }
  transformSplit(re_.data(), im_.data(), m);

  power.resize(size_);
  for (std::size_t k = 0; k <= m; ++k) {
    const std::size_t a = k % m;
    const std::size_t b = (m - k) % m;
    const double evenRe = 0.5 * (re_[a] + re_[b]);
    const double evenIm = 0.5 * (im_[a] - im_[b]);
    const double oddRe = 0.5 * (im_[a] + im_[b]);
    const double oddIm = -0.5 * (re_[a] - re_[b]);
    const double xRe = evenRe + splitRe_[k] * oddRe - splitIm_[k] * oddIm;
    const double xIm = evenIm + splitRe_[k] * oddIm + splitIm_[k] * oddRe;
    power[k] = xRe * xRe + xIm * xIm;
    if (k > 0 && k < m) power[size_ - k] = power[k];
  }
}

}  // namespace pavilion::filters::dsp
