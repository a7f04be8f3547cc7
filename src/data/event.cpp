/*
 * Packs sequences of several types and a frame rate into one archive and restores them. Loading
 * reads the config entry, uses its count to match up the entry names, and passes each loaded
 * sequence through addSequence, which also serves callers building an event in memory. sequences_
 * keeps everything in order; the other lists share ownership of the same objects by type, so they
 * must be filled and cleared together. Saving writes the entries under prefixes made from their
 * positions.
 */
#include "data/event.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "data/audio.h"
#include "data/event_entries.h"
#include "data/numerical_time_series.h"
#include "data/regular_time_series.h"
#include "logging/log.h"
#include "resources/build_scope.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "resources/xml_attributes.h"

namespace pavilion::data {

namespace {

constexpr const char* kEventTypeWord = "event";

// The rate of the first regular series, or 0 when there is none.
double regularRate(const std::vector<std::shared_ptr<TimeSeries>>& series) {
  for (const auto& s : series) {
    // The first one can speak for all, since addSequence turns away a regular series whose rate
    // differs from it.
    if (const auto* regular = dynamic_cast<const RegularTimeSeries*>(s.get())) return regular->sampleRate();
  }
  return 0.0;
}

// A count attribute as written ("%d"): decimal digits only.
bool readCount(const tinyxml2::XMLElement* root, const char* name, std::size_t& count) {
  const char* text = root->Attribute(name);
  if (text == nullptr) {
    // A missing attribute counts as an event with no sequences, unlike one that is present but
    // malformed.
    count = 0;
    return true;
  }
  const std::string digits(text);
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return false;
  // The check leaves 1 to 9 digits, at most 999999999, so stoul can neither throw nor overflow.
  count = static_cast<std::size_t>(std::stoul(digits));
  return true;
}

}  // namespace

Event::Event() {
  load();
  path().addExtension(kEventTypeWord);
  assignId();
}

Event::~Event() = default;

std::shared_ptr<Event> Event::open(const std::string& file) {
  // A bare file name has no directory part; the current folder is meant.
  resources::ResourcePath path(file.find(resources::kPathSeparator) == std::string::npos ? "." + std::string(1, resources::kPathSeparator) + file
                                                                   : file);
  // The constructor takes no file argument: the path reaches it through this scope, which must
  // last until make_shared has returned. The result is not null even when loading fails; the event
  // is then marked invalid.
  resources::BuildScope scope(path);
  return std::make_shared<Event>();
}

void Event::reject(const std::string& reason) {
  PAV_LOG(Error) << "Event: " << path().fullName() << ": " << reason;
  setValid(false);
}

std::shared_ptr<resources::ResourceArchive> Event::openArchive() {
  // A plain file is opened by its path. An event that itself lies in an archive is extracted to
  // memory and opened from those bytes; null means that the extraction failed.
  if (!path().archive()) return std::make_shared<resources::ResourceArchive>(path().fullPath());
  std::string bytes;
  if (path().archive()->extract(path().fullName(), bytes) != resources::StatusOk) return nullptr;
  return std::make_shared<resources::ResourceArchive>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void Event::load() {
  // A missing file is no error here: the event stays empty and nothing is logged.
  if (!path().exists()) return;
  const std::shared_ptr<resources::ResourceArchive> archive = openArchive();
  if (!archive || !archive->readerOpen()) {
    reject("the file is not a readable archive");
    return;
  }
  if (!loadFrom(archive)) {
    // The failure may come after some sequences were added, so all the lists are emptied and no
    // partial event remains.
    sequences_.clear();
    timeSeries_.clear();
    numericalSeries_.clear();
    signals_.clear();
    audio_.clear();
    duration_ = 0.0;
    setValid(false);
  }
  // Loading goes through setFrameRate and addSequence, which touch the event; this resets what
  // they recorded, so it has to come last.
  clearRevisions();
}

bool Event::loadFrom(const std::shared_ptr<resources::ResourceArchive>& archive) {
  if (!archive->contains(kEventConfigEntry)) {
    reject(std::string("the archive has no ") + kEventConfigEntry);
    return false;
  }
  tinyxml2::XMLDocument document;
  if (archive->loadXml(kEventConfigEntry, document, 0) != resources::StatusOk) {
    reject(std::string("its ") + kEventConfigEntry + " cannot be loaded");
    return false;
  }
  const tinyxml2::XMLElement* root = document.RootElement();
  // Without the attribute the event keeps the rate it already has; one that is present but out of
  // range refuses the whole file.
  if (root->Attribute("frame_rate") != nullptr && !setFrameRate(resources::readRealAttribute(root, "frame_rate", 0.0))) {
    reject("its frame rate cannot be used");
    return false;
  }
  std::size_t count = 0;
  if (!readCount(root, "num_sequences", count)) {
    reject(std::string("\"num_sequences\" is not a count: ") + root->Attribute("num_sequences"));
    return false;
  }
  std::vector<std::string> entries;
  std::string error;
  if (!indexSequenceEntries(archive->names(), count, entries, error)) {
    reject(error);
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::shared_ptr<Sequence> sequence =
        resources::ResourceManager::instance()->load<Sequence>(resources::ResourcePath(entries[i], archive));
    if (!sequence) {
      PAV_LOG(Error) << "Event: Could not load sequence: " << entries[i];
      reject("sequence " + std::to_string(i) + " cannot be loaded");
      return false;
    }
    // Removes the position prefix of the entry name. saveSequences puts a prefix on again, so
    // without this step prefixes would pile up with every load and save.
    sequence->path().setFileName(entries[i].substr(sequenceEntryPrefix(i).size()));
    if (!addSequence(std::move(sequence))) {
      reject("sequence " + std::to_string(i) + " does not fit the event");
      return false;
    }
  }
  return true;
}

// Returns false only for a regular series whose rate differs from the event's: with one at 100 Hz
// present, one at 50 Hz is refused. A null sequence adds nothing and returns true. The duration is
// recomputed and the event touched in each case.
bool Event::addSequence(std::shared_ptr<Sequence> sequence) {
  bool added = true;
  if (sequence) {
    auto* regular = dynamic_cast<RegularTimeSeries*>(sequence.get());
    const double rate = regularRate(timeSeries_);
    if (regular != nullptr && rate != 0.0 && regular->sampleRate() != rate) {
      PAV_LOG(Error) << "Event: " << path().fullName() << ": the series " << sequence->path().fullName() << " runs at "
                     << regular->sampleRate() << " Hz, the event's regular series at " << rate
                     << " Hz; it is not added";
      added = false;
    } else {
      sequences_.push_back(sequence);
      sequence->assignId();
      // Each narrower type is tried only inside the wider match. An Audio, for example, goes into
      // timeSeries_, signals_ and audio_ as well as sequences_, while a numerical series is not
      // tried as a signal.
      if (auto series = std::dynamic_pointer_cast<TimeSeries>(sequence)) {
        timeSeries_.push_back(series);
        if (auto numerical = std::dynamic_pointer_cast<NumericalTimeSeries>(sequence)) {
          numericalSeries_.push_back(numerical);
        } else if (auto signal = std::dynamic_pointer_cast<Signal>(sequence)) {
          signals_.push_back(signal);
          if (auto audio = std::dynamic_pointer_cast<Audio>(sequence)) audio_.push_back(audio);
        }
      }
      sequence->setOwner(this);
    }
  }
  duration_ = 0.0;
  for (const auto& series : timeSeries_) duration_ = std::max(duration_, series->duration());
  touch();
  return added;
}

bool Event::setFrameRate(double rate) {
  // Both bounds are allowed, and the negated form also refuses a rate that is not a number.
  if (!(rate >= kMinFrameRate && rate <= kMaxFrameRate)) {
    PAV_LOG(Error) << "Event: " << path().fullName() << ": the frame rate " << rate << " is outside " << kMinFrameRate
                   << " to " << kMaxFrameRate;
    return false;
  }
  // Setting the same rate again does not touch the event.
  if (rate != frameRate_) {
    touch();
    frameRate_ = rate;
  }
  return true;
}

std::shared_ptr<Audio> Event::lastAudio() const { return audio_.empty() ? nullptr : audio_.back(); }

resources::FileStatus Event::saveSequences(resources::ResourceArchive& archive) {
  // Needs an archive already held by a shared_ptr, as save() provides; each sequence path is then
  // given shared ownership of it.
  std::shared_ptr<resources::ResourceArchive> shared = archive.shared_from_this();
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    Sequence& sequence = *sequences_[i];
    const std::string fileName = sequence.path().fullName();
    // The prefix is there only while the sequence is written. It keeps two sequences with the same
    // file name apart and records their order.
    sequence.path().setFileName(sequenceEntryPrefix(i) + fileName);
    sequence.path().setArchive(shared);
    const resources::FileStatus status = sequence.saveAndMarkClean();
    // Restored before the status is checked, so a failed write does not leave the prefixed name
    // behind.
    sequence.path().setFileName(fileName);
    if (status != resources::StatusOk) {
      PAV_LOG(Error) << "Event: " << path().fullName() << ": sequence " << i << " (" << fileName
                     << ") cannot be written; the event is not saved";
      return status;
    }
  }
  return resources::StatusOk;
}

// Gathers the config entry and all sequences in a new archive and writes to the event's path only
// in the last step, so a sequence that cannot be written ends the save before that file is
// touched.
resources::FileStatus Event::save() {
  auto archive = std::make_shared<resources::ResourceArchive>();
  archive->setScrambleOnSave(false);
  archive->setFixedEntryTime(true);
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement("event");
  document.InsertEndChild(root);
  // loadFrom relies on this count to know how many entries to look for.
  resources::writeIntAttribute(root, "num_sequences", static_cast<int>(sequences_.size()));
  resources::writeRealAttribute(root, "frame_rate", frameRate_);
  if (const resources::FileStatus status = archive->saveXml(kEventConfigEntry, document); status != resources::StatusOk) return status;
  if (const resources::FileStatus status = saveSequences(*archive); status != resources::StatusOk) return status;
  return archive->saveTo(path().fullPath());
}

void Event::print(std::ostream& out) const {
  resources::Component::print(out);
  // The duration is the one stored by the last addSequence or load; it is not recomputed here.
  out << "#duration\n"
      << duration_ << "\n#frame_rate\n"
      << frameRate_ << "\n#num_sequences\n"
      << sequences_.size() << "\n#sequences\n";
  for (const auto& sequence : sequences_)
    out << sequence->typeName() << "," << sequence->path().name() << "\n";
}

}  // namespace pavilion::data
