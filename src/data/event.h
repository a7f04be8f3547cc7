#pragma once
// One recorded take ("event"): the time series, signals and texts that
// belong together, stored as one ZIP archive. The engine's offline
// processing takes its audio from an event and adds the filters' recordings
// and the played-back motion to it.
//
//   auto event = Event::open("take.zip");       // or built by the resource manager
//   event->addSequence(std::make_shared<Audio>(samples, 16000));
//   event->path().setPath("out/take.zip");
//   event->save();
//
// Archive layout: "_config.xml" (root "event", "num_sequences",
// "frame_rate", "pavilion_version"; never scrambled), then one entry per
// sequence, in order, named by its index padded to three digits, "_" and
// its file name (event_entries.h).
//
// An archive is loaded whole or not at all: one that cannot be read, lacks
// or fails its configuration, states an impossible count or frame rate,
// misses a sequence, holds entries that are not its sequences, holds a
// sequence that does not load, or holds regular series of different rates
// leaves the event invalid (the resource manager then discards it) with the
// reason logged. Saving such a partial event again would otherwise drop
// what it could not read.

#include <memory>
#include <string>
#include <vector>

#include "data/sequence.h"
#include "resources/component.h"

namespace pavilion::resources {
class ResourceArchive;
}  // namespace pavilion::resources

namespace pavilion::data {

class Audio;
class NumericalTimeSeries;
class Signal;
class TimeSeries;

class Event : public resources::Component, public std::enable_shared_from_this<Event> {
 public:
  static constexpr double kDefaultFrameRate = 30.0;
  // The frame rates an event accepts (the file keeps six decimals).
  static constexpr double kMinFrameRate = 1e-3;
  static constexpr double kMaxFrameRate = 1e6;

  // Loads the resource manager's build path when it exists (see above), then
  // joins the registry of live events.
  Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  // Leaves the registry, then releases the sequences.
  ~Event() override;

  // The event stored in a file of any name on disk; an event without
  // sequences when there is no such file. Check valid().
  static std::shared_ptr<Event> open(const std::string& file);

  // Appends a sequence (giving it an id and this event as owner) and sorts
  // it into the lists it belongs to. Refused (false, logged, nothing added)
  // when it is a regular series whose rate differs from that of the regular
  // series the event holds. Null adds nothing. Either way the duration is
  // updated and the event touched.
  bool addSequence(std::shared_ptr<Sequence> sequence);
  // Stores a new frame rate (touching the event when it changes). A rate
  // outside kMinFrameRate … kMaxFrameRate (or not a number) is refused
  // (false, logged).
  bool setFrameRate(double rate);

  double duration() const { return duration_; }
  double frameRate() const { return frameRate_; }
  double framePeriod() const { return 1000.0 / frameRate_; }
  const std::vector<std::shared_ptr<Sequence>>& sequences() const { return sequences_; }
  const std::vector<std::shared_ptr<TimeSeries>>& timeSeries() const { return timeSeries_; }
  const std::vector<std::shared_ptr<NumericalTimeSeries>>& numericalSeries() const { return numericalSeries_; }
  const std::vector<std::shared_ptr<Signal>>& signals() const { return signals_; }
  const std::vector<std::shared_ptr<Audio>>& audio() const { return audio_; }
  // The last audio sequence added, or null.
  std::shared_ptr<Audio> lastAudio() const;

  // Writes the archive to fullPath(): the configuration, then every
  // sequence. Nothing is written, and the failing status is returned, when
  // the configuration or a sequence cannot be written (logged). Entries
  // carry a fixed time, so the same event always gives the same bytes.
  resources::FileStatus save() override;
  // Adds "#duration", "#frame_rate", "#num_sequences" and "#sequences", then
  // per sequence its type name, "," and its name.
  void print(std::ostream& out) const override;

 private:
  void load();
  bool loadFrom(const std::shared_ptr<resources::ResourceArchive>& archive);
  std::shared_ptr<resources::ResourceArchive> openArchive();
  void reject(const std::string& reason);
  resources::FileStatus saveSequences(resources::ResourceArchive& archive);

  double duration_ = 0.0;
  double frameRate_ = kDefaultFrameRate;
  std::vector<std::shared_ptr<Sequence>> sequences_;
  std::vector<std::shared_ptr<TimeSeries>> timeSeries_;
  std::vector<std::shared_ptr<NumericalTimeSeries>> numericalSeries_;
  std::vector<std::shared_ptr<Signal>> signals_;
  std::vector<std::shared_ptr<Audio>> audio_;
};

}  // namespace pavilion::data
