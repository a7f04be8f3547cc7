#pragma once
// Runs a whole recording through an engine as fast as the engine processes
// it and collects what its recording filters (the pass-through filters)
// recorded.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "data/regular_time_series.h"
#include "engine/engine.h"

namespace pavilion::engine {

struct OfflineRecording {
  // Position of the filter in the configuration's filter list (from 0).
  std::size_t filterIndex = 0;
  std::unique_ptr<data::RegularTimeSeries> series;
};

struct OfflineOptions {
  // How long the graph may take to settle after a batch of audio before
  // the run is given up.
  std::chrono::milliseconds settleTimeout{10000};
};

// Called once the stopped engine is set up for the recording's format, just
// before it starts: the place to install an output callback that depends on
// that format (the emitter's description follows the input rate).
using BeforeStart = std::function<void(Engine&)>;

// Feeds mono float samples at `sample_rate` through the engine: stops the
// engine and restarts it with its own settings changed to that rate and
// 32-bit float samples (the source takes the new format), gives it a fresh pool of one
// worker, starts recording on every filter and starts the engine. The
// samples go in 10 ms frames (the last one padded with zeros), never more
// than the source can store: when the store is full the runner waits for the
// graph to settle. After the last frame it waits for the graph to settle,
// stops the engine and returns the recordings of the configured filters, in
// configuration order.
//
// Throws std::invalid_argument for an unsupported rate or an engine that is
// invalid or has no source, and std::runtime_error before any audio goes in
// when a filter cannot be paced by the audio (see graph_progress.h), when a
// filter step fails (its message) or when the graph does not settle in time.
std::vector<OfflineRecording> runOffline(Engine& engine, const std::vector<float>& samples, int sampleRate,
                                          const OfflineOptions& options = {}, const BeforeStart& beforeStart = {});

// Writes a recording as comma-separated text: a header of the channel names
// (an unnamed channel j is called "c" + j), then one line per sample, each
// value as a float written with enough digits to read back exactly.
void writeRecordingCsv(const data::RegularTimeSeries& series, std::ostream& out);

}  // namespace pavilion::engine
