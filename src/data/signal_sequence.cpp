/*
 * Turns sample count and rate into milliseconds, giving 0 when the rate is not above 0.
 */
#include "data/signal_sequence.h"

namespace pavilion::data {

double Signal::duration() const {
  const double rate = sampleRate();
  return rate > 0.0 ? static_cast<double>(sampleCount()) * 1000.0 / rate : 0.0;
}

}  // namespace pavilion::data
