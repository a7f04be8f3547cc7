// Offline processing of a recorded event.

#include <cmath>
#include <exception>
#include <string>

#include "data/audio.h"
#include "data/event.h"
#include "data/regular_time_series.h"
#include "engine/log_categories.h"
#include "engine/engine.h"
#include "engine/offline_runner.h"
#include "engine/packet_recorder.h"
#include "engine/sample_format.h"

namespace pavilion::engine {

namespace {

constexpr int kClassCode = 25;
// Filters record one frame per 10 ms step.
constexpr double kRecordingRate = 100.0;

// Why the event cannot be processed; empty when it can.
std::string refusal(const data::Event& event) {
  // Checks run from the audio to the other series, and the first problem found is the one
  // reported.
  const auto audio = event.lastAudio();
  if (!audio) return "the event holds no audio";
  const double rate = audio->sampleRate();
  // The floor comparison comes before the cast, which would cut 16000.5 down to 16000 and hide the
  // fraction.
  if (rate != std::floor(rate) || !isSupportedSampleRate(static_cast<int>(rate)))
    return "its audio runs at " + std::to_string(rate) + " Hz; the source takes " + supportedSampleRatesText();
  for (const auto& series : event.timeSeries()) {
    // Series of other types give a null pointer here and are accepted without a rate check.
    const auto* regular = dynamic_cast<const data::RegularTimeSeries*>(series.get());
    if (regular != nullptr && regular->sampleRate() != kRecordingRate)
      return "its series " + series->path().fullName() + " runs at " + std::to_string(regular->sampleRate()) +
             " Hz; the recordings would run at 100 Hz";
  }
  return {};
}

}  // namespace

int Engine::classCode() const { return kClassCode; }

bool Engine::process_event(data::Event& event) {
  // The event is examined before the engine, so an unsuitable event is reported even when the
  // engine is invalid as well.
  std::string problem = refusal(event);
  if (problem.empty() && (!valid() || source_ == nullptr)) problem = "the engine is not valid or has no source";
  if (!problem.empty()) {
    PAV_LOG_TO(kEngineLog, Error) << "process_event: " << event.path().fullName() << ": " << problem;
    return false;
  }
  const auto audio = event.lastAudio();
  const int rate = static_cast<int>(audio->sampleRate());
  // The packets are decoded as a receiver decodes them, and its motion kept.
  std::unique_ptr<PacketRecorder> recorder;
  // Both lambdas refer to the local recorder, so the output callback must be cleared before this
  // function returns, on the failure path as well as after a good run. Without an emitter, or when
  // no recorder can be made for its description, the run goes ahead without recording packets.
  const BeforeStart installRecorder = [&recorder](Engine& engine) {
    if (engine.emitter_ == nullptr) return;
    recorder = makePacketRecorder(engine.output_description());
    if (recorder) engine.set_output_callback([&recorder](std::string_view packet) { recorder->take_packet(packet); });
  };
  std::vector<OfflineRecording> recordings;
  try {
    recordings = runOffline(*this, audio->floatSamples(), rate, {}, installRecorder);
  } catch (const std::exception& error) {
    // The engine is stopped first because the output callback may only be replaced while it is
    // stopped. Nothing has been added to the event yet, so a failed run leaves it unchanged.
    stop();
    set_output_callback({});
    PAV_LOG_TO(kEngineLog, Error) << "process_event: " << event.path().fullName() << ": the run failed: " << error.what();
    return false;
  }
  set_output_callback({});
  bool added = true;
  for (OfflineRecording& recording : recordings) {
    recording.series->path().setFileName("filter_" + std::to_string(recording.filterIndex) + ".rts");
    // addSequence stands left of && so that it is called even after an earlier failure. One
    // refused series makes the result false, but the others are still added and nothing is taken
    // back. The player's recording below follows the same pattern.
    added = event.addSequence(std::move(recording.series)) && added;
  }
  if (recorder) added = recorder->write_recording(event) && added;
  return added;
}

}  // namespace pavilion::engine
