#pragma once

#include <cstdint>
#include <string>

namespace pavilion::filters::dsp {

// The configuration of the pitch detector and the sizes derived from it.
struct PitchSettings {
  int maxLatency = 10;                      // frames of look-back before a decision
  double penaltyFactor = 0.1;               // weight of pitch jumps between frames
  double inputSampleFrequency = 16000;     // Hz, the incoming audio
  double operatingSampleFrequency = 4000;  // Hz, after downsampling (F)
  double basicFrameLengthMs = 25;         // analysis frame length
  double frameShiftMs = 10;                // hop between analysis frames
  double minF0 = 50;                        // lowest pitch searched, Hz
  double maxF0 = 400;                       // highest pitch searched, Hz
  double softMinF0 = 10;                   // weight of the lag term of the local cost
  double ballast = 7000;                     // NCCF ballast factor
  double pitchDelta = 0.005;                // relative spacing of the lag grid

  // Analysis frame length L in downsampled samples (100 by default).
  int frameLength() const;
  // Hop S in downsampled samples (40), and the exact hop minus S in
  // millionths of a sample.
  int hopLength() const;
  std::int64_t hopRemainderMillionths() const;
  // The lags searched, in downsampled samples (8 and 82 by default).
  int firstLag() const;
  int lastLag() const;
  // The weight of a jump of one grid step, squared: (ln(1 + delta))^2 times
  // the penalty factor.
  double jumpFactor() const;
  // Samples in one 10 ms audio frame of the engine.
  int samplesPerStep() const;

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
