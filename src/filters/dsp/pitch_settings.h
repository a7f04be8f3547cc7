#pragma once

#include <cstdint>
#include <string>

namespace pavilion::filters::dsp {

// The configuration of the pitch detector and the sizes derived from it.
struct PitchSettings {
  int max_latency = 10;                      // frames of look-back before a decision
  double penalty_factor = 0.1;               // weight of pitch jumps between frames
  double input_sample_frequency = 16000;     // Hz, the incoming audio
  double operating_sample_frequency = 4000;  // Hz, after downsampling (F)
  double basic_frame_length_ms = 25;         // analysis frame length
  double frame_shift_ms = 10;                // hop between analysis frames
  double min_f0 = 50;                        // lowest pitch searched, Hz
  double max_f0 = 400;                       // highest pitch searched, Hz
  double soft_min_f0 = 10;                   // weight of the lag term of the local cost
  double ballast = 7000;                     // NCCF ballast factor
  double pitch_delta = 0.005;                // relative spacing of the lag grid

  // Analysis frame length L in downsampled samples (100 by default).
  int frame_length() const;
  // Hop S in downsampled samples (40), and the exact hop minus S in
  // millionths of a sample.
  int hop_length() const;
  std::int64_t hop_remainder_millionths() const;
  // The lags searched, in downsampled samples (8 and 82 by default).
  int first_lag() const;
  int last_lag() const;
  // The weight of a jump of one grid step, squared: (ln(1 + delta))^2 times
  // the penalty factor.
  double jump_factor() const;
  // Samples in one 10 ms audio frame of the engine.
  int samples_per_step() const;

  // Empty when the settings can work, otherwise the reason (naming the
  // attribute): rates that are not whole numbers of Hz in [1000, 192000] with
  // the operating rate not above the input rate; durations outside
  // (0, 1000] ms or holding no sample; pitches outside kLowestF0 <= min_f0 < max_f0
  // <= F / 4; a lag grid of more than kMaxGridPoints points; a latency
  // outside [0, kMaxLatency]; weights that are negative or not finite.
  std::string problem() const;

  static constexpr double kLowestF0 = 20;
  static constexpr int kMaxGridPoints = 4096;
  static constexpr int kMaxLatency = 1000;
};

}  // namespace pavilion::filters::dsp
