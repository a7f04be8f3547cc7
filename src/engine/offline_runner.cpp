#include "engine/offline_runner.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/graph_progress.h"
#include "engine/sample_format.h"
#include "engine/source.h"
#include "engine/stream_settings.h"

namespace pavilion::engine {

namespace {

// Collects the message of a failed step for the duration of a run and
// restores the engine's own error callback afterwards.
class FailureCatcher {
 public:
  explicit FailureCatcher(Engine& engine) : engine_(engine), previous_(engine.error_callback()) {
    engine_.set_error_callback([this](const std::string& message) {
      std::lock_guard lock(mutex_);
      if (!message_) message_ = message;
    });
  }
  ~FailureCatcher() { engine_.set_error_callback(previous_); }
  FailureCatcher(const FailureCatcher&) = delete;
  FailureCatcher& operator=(const FailureCatcher&) = delete;

  // Stops the engine (so that a failing run loop has reported) and throws
  // the reason the graph did not settle.
  [[noreturn]] void fail() {
    engine_.stop();
    std::lock_guard lock(mutex_);
    if (message_) throw std::runtime_error("a filter failed: " + *message_);
    throw std::runtime_error("the engine did not finish processing in time");
  }

 private:
  Engine& engine_;
  Engine::ErrorCallback previous_;
  std::mutex mutex_;
  std::optional<std::string> message_;
};

void prepareEngine(Engine& engine, int sampleRate) {
  StreamSettings settings = engine.settings();
  const bool rateChanged = engine.source()->inputRate() != sampleRate;
  settings.inputSampleRate = sampleRate;
  settings.inputSampleType = kSampleTypeFloat;
  engine.stop();
  engine.restart(settings);  // stopped: the source takes the format, the emitter its shapes
  if (rateChanged) {
    // The source's input-rate pin changed width: let every flexible pin
    // downstream follow, feeding filters first.
    for (auto node = engine.nodes().rbegin(); node != engine.nodes().rend(); ++node) {
      (*node)->filter->pull_input_shapes();
      (*node)->filter->propagate_dimensions();
    }
  }
  engine.set_pool_size(1);
  for (const auto& node : engine.nodes()) node->filter->start_recording();
}

}  // namespace

std::vector<OfflineRecording> runOffline(Engine& engine, const std::vector<float>& samples, int sampleRate,
                                          const OfflineOptions& options, const BeforeStart& beforeStart) {
  if (!isSupportedSampleRate(sampleRate))
    throw std::invalid_argument("unsupported sample rate " + std::to_string(sampleRate) +
                                " Hz (supported: " + supportedSampleRatesText() + ")");
  if (!engine.valid()) throw std::invalid_argument("the engine is not valid");
  Source* source = engine.source();
  if (source == nullptr) throw std::invalid_argument("the engine has no source");

  FailureCatcher failures(engine);
  prepareEngine(engine, sampleRate);
  // A filter the audio cannot pace would make the run stall or end early
  // at random; refuse the graph before any audio goes in.
  if (const auto problem = findUnpacedFilter(engine)) throw std::runtime_error(*problem);
  if (beforeStart) beforeStart(engine);
  engine.start();

  const std::size_t frame = static_cast<std::size_t>(sampleRate / 100);
  const std::size_t frameBytes = frame * sizeof(float);
  if (frameBytes > source->inputCapacityBytes())
    throw std::invalid_argument("the source cannot store one 10 ms frame; raise the input buffer");
  std::vector<float> chunk(frame);
  for (std::size_t offset = 0; offset < samples.size(); offset += frame) {
    const std::size_t count = std::min(frame, samples.size() - offset);
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(offset), count, chunk.begin());
    std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(count), chunk.end(), 0.0f);
    // Only this thread adds to the store, so room seen here stays room.
    if (source->storedBytes() + frameBytes > source->inputCapacityBytes() &&
        !engine.wait_until_idle(options.settleTimeout))
      failures.fail();
    engine.push_audio(chunk.data(), static_cast<unsigned int>(frame), nullptr);
  }
  if (!engine.wait_until_idle(options.settleTimeout)) failures.fail();
  engine.stop();

  std::vector<OfflineRecording> recordings;
  const std::vector<Filter*>& filters = engine.configuredFilters();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    std::unique_ptr<resources::Component> taken = filters[i]->take_recording();
    auto* series = dynamic_cast<data::RegularTimeSeries*>(taken.get());
    if (series == nullptr) continue;
    taken.release();
    recordings.push_back({i, std::unique_ptr<data::RegularTimeSeries>(series)});
  }
  return recordings;
}

void writeRecordingCsv(const data::RegularTimeSeries& series, std::ostream& out) {
  for (std::size_t c = 0; c < series.channelCount(); ++c) {
    const std::string& name = series.channelName(c);
    out << (c > 0 ? "," : "") << (name.empty() ? "c" + std::to_string(c) : name);
  }
  out << '\n';
  out.precision(std::numeric_limits<float>::max_digits10);
  for (std::int32_t i = 0; i < series.length(); ++i) {
    for (std::size_t c = 0; c < series.channelCount(); ++c)
      out << (c > 0 ? "," : "") << static_cast<float>(series.value(c, i));
    out << '\n';
  }
}

}  // namespace pavilion::engine
