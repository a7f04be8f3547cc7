/*
 * Runs the time steps of a graph node and holds its pins, busy mark and settings. The run loop
 * asks is_ready, sets the busy mark and queues the step job; a pool worker then runs step, which
 * advances the inputs, chooses between drop_frame and process_frame, clears the mark and wakes the
 * loop for another scan. Shapes are settled apart from stepping: pull_input_shapes takes them from
 * connected peers, and propagate_dimensions then hands the shape of input 0 to the flexible
 * outputs.
 */
#include "engine/filter.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "logging/log.h"
#include "resources/xml_attributes.h"

namespace pavilion::engine {

namespace {

// When two pins share a name, the first in the list is found.
std::weak_ptr<Pin> pinNamed(const std::vector<PinPtr>& pins, const std::string& name) {
  for (const auto& pin : pins) {
    if (pin && pin->name() == name) return pin;
  }
  return {};
}

std::weak_ptr<Pin> pinAt(const std::vector<PinPtr>& pins, std::size_t index) {
  if (index >= pins.size()) return {};
  return pins[index];
}

}  // namespace

Filter::Filter(FilterConfiguration configuration) : configuration_(std::move(configuration)) {
  if (configuration_.unreadable()) setValid(false);
}

Filter::~Filter() = default;

int Filter::minimumVersion() const { return 33; }

bool Filter::is_ready() {
  // The lock is only tried, so the run loop moves on instead of waiting for a thread that holds
  // the mutex; the filter then counts as not ready in this scan.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock() || busy_.load() || inputs_.empty()) return false;
  return allInputsReady();
}

bool Filter::allInputsReady() {
  return std::all_of(inputs_.begin(), inputs_.end(), [](const PinPtr& pin) { return pin->reader()->is_ready(); });
}

std::weak_ptr<Pin> Filter::input_pin(const std::string& name) { return pinNamed(inputs_, name); }
std::weak_ptr<Pin> Filter::input_pin(std::size_t index) { return pinAt(inputs_, index); }
std::weak_ptr<Pin> Filter::output_pin(const std::string& name) { return pinNamed(outputs_, name); }
std::weak_ptr<Pin> Filter::output_pin(std::size_t index) { return pinAt(outputs_, index); }

void Filter::reset() {
  for (const auto& pin : inputs_) pin->reader()->clear();
}

// Only input 0 counts, so pull_input_shapes has to run first if a changed peer shape is to reach
// the outputs.
void Filter::propagate_dimensions() {
  if (inputs_.empty() || !inputs_.front()) return;
  for (const auto& pin : outputs_) {
    if (pin->flexible()) pin->copy_shape_from(*inputs_.front());
  }
}

void Filter::prepare() {}
void Filter::command(const std::string&, CommandValue&) {}
void Filter::start_recording() {}
std::unique_ptr<resources::Component> Filter::take_recording() { return nullptr; }

void Filter::step() {
  // Advancing comes first because the drop test, conformInput and inputFrame all look at the
  // reader's current frame.
  for (const auto& pin : inputs_) pin->reader()->advance();
  bool drop = false;
  // One dropped input is enough to skip the step, so a skipped frame passes on down the graph. The
  // test for being behind uses allInputsReady, since is_ready would refuse while this step holds
  // the busy mark.
  if (allow_frame_dropping_) {
    drop = std::any_of(inputs_.begin(), inputs_.end(), [](const PinPtr& pin) {
      const Frame* frame = pin->reader()->current();
      return frame != nullptr && frame->dropped;
    });
    // Every input already holding a further frame means the filter is behind.
    if (!drop) drop = !inputs_.empty() && allInputsReady();
  }
  if (drop) {
    drop_frame();
  } else {
    for (const auto& pin : inputs_) conformInput(*pin);
    process_frame();
  }
  // The mark is cleared before the wake-up: a scan that still found the filter busy would pass it
  // over, and the loop could then sleep with frames waiting.
  busy_.store(false);
  if (engine_ != nullptr) engine_->wake();
}

void Filter::conformInput(Pin& pin) {
  StreamReader& reader = *pin.reader();
  Frame* current = reader.current();
  const bool hasBytes = current != nullptr && !frameBytes(*current).empty();
  if (current != nullptr && !current->values.empty()) {
    // A frame of another width than the pin's (a peer of a different but
    // compatible shape) is cut or zero-padded, so that process_frame can
    // always read `dimension` values.
    const auto width = static_cast<std::size_t>(pin.dimension());
    // For a pin of dimension 13, a frame of 15 values loses its last two and one of 12 gains a
    // zero. A width of 0 leaves the frame as it came.
    if (width > 0 && current->values.size() != width) {
      if (!reportedMisfit_) {
        PAV_LOG(Warning) << typeName() << ": input \"" << pin.name() << "\" received " << current->values.size()
                         << " values per frame instead of " << width << "; frames are cut or padded.";
        // Set once and not cleared by reset, so a lasting mismatch logs one warning instead of one
        // per frame.
        reportedMisfit_ = true;
      }
      current->values.resize(width, 0.0f);
    }
    return;
  }
  if (hasBytes) return;
  // No frame, or an empty placeholder: the step reads zeros. The placeholder
  // is filled in place (it keeps its capacity, so this allocates nothing once
  // warm); a missing frame or one that cannot carry bytes is replaced.
  const auto width = static_cast<std::size_t>(std::max(pin.dimension(), 0));
  const bool byteInput = dynamic_cast<BytePin*>(&pin) != nullptr;
  if (current != nullptr) {
    if (!byteInput) {
      current->values.assign(width, 0.0f);
      return;
    }
    if (auto* bytes = dynamic_cast<ByteFrame*>(current)) {
      bytes->bytes.assign(width, 0);
      return;
    }
  }
  const bool dropped = current != nullptr && current->dropped;
  // Frames are created by the pool as ByteFrame, which is what makes the static_cast below valid.
  FramePtr zeros = pin.framePool().acquire();
  if (byteInput)
    static_cast<ByteFrame&>(*zeros).bytes.assign(width, 0);
  else
    zeros->values.assign(width, 0.0f);
  // The replacement keeps the mark of the frame it stands in for, so process_frame can still tell
  // a dropped input.
  zeros->dropped = dropped;
  reader.replace_current(std::move(zeros));
}

void Filter::add_input(PinPtr pin) {
  if (!pin || !pin->isInput())
    throw std::invalid_argument(typeName() + ": only an input pin can be added as an input.");
  // The order of adding fixes the index that input_pin and inputFrame go by, and the first input
  // added is the one propagate_dimensions copies from.
  inputs_.push_back(std::move(pin));
}

void Filter::add_output(PinPtr pin) {
  if (!pin || !pin->isOutput())
    throw std::invalid_argument(typeName() + ": only an output pin can be added as an output.");
  outputs_.push_back(std::move(pin));
}

void Filter::add_command_name(std::string name) { command_names_.push_back(std::move(name)); }

void Filter::pull_input_shapes() {
  for (const auto& pin : inputs_) {
    if (!pin->flexible()) continue;
    // An input without a living peer keeps the shape it has.
    if (auto peer = pin->peer().lock()) pin->copy_shape_from(*peer);
  }
}

bool Filter::owns_pin(const Pin* pin) const {
  if (pin == nullptr) return false;
  auto same = [pin](const PinPtr& own) { return own.get() == pin; };
  return std::any_of(inputs_.begin(), inputs_.end(), same) || std::any_of(outputs_.begin(), outputs_.end(), same);
}

void Filter::raise_event(const std::string& name, const std::string& value) {
  // Listeners run on the calling thread, before this returns; without an engine the event is lost.
  if (engine_ != nullptr) engine_->deliverEvent(*this, name, value);
}

void Filter::mark_busy() {
  std::lock_guard lock(mutex_);
  busy_.store(true);
}

// Spins until step or clearBusy drops the mark, so a filter must not call it from inside its own
// step.
void Filter::wait_until_idle() const {
  while (busy_.load()) std::this_thread::yield();
}

int Filter::intSetting(const char* name, int fallback) const {
  return configuration() ? resources::readIntAttribute(configuration(), name, fallback) : fallback;
}

double Filter::realSetting(const char* name, double fallback) const {
  return configuration() ? resources::readRealAttribute(configuration(), name, fallback) : fallback;
}

bool Filter::boolSetting(const char* name, bool fallback) const {
  return configuration() ? resources::readBoolAttribute(configuration(), name, fallback) : fallback;
}

std::string Filter::stringSetting(const char* name, const std::string& fallback) const {
  return configuration() ? resources::readStringAttribute(configuration(), name, fallback) : fallback;
}

void Filter::setTypeWord(const std::string& word) { path().addExtension(word); }

Frame& Filter::inputFrame(std::size_t index) const {
  // An index out of range throws std::out_of_range from at().
  Frame* frame = inputs_.at(index)->reader()->current();
  if (frame == nullptr) throw std::logic_error(typeName() + ": input frames exist only during a step.");
  return *frame;
}

bool Filter::writeOutput(std::size_t index, FramePtr frame) {
  // The frame is taken by value, so with a bad index it is released on return.
  return index < outputs_.size() && outputs_[index]->write(std::move(frame));
}

void Filter::writeDroppedFrames() {
  for (const auto& pin : outputs_) {
    // An unconnected output is passed over before a frame is built for it.
    if (pin->writer() == nullptr) continue;
    FramePtr zeros = pin->make_filled_frame(0.0f);
    zeros->dropped = true;
    pin->write(std::move(zeros));
  }
}

}  // namespace pavilion::engine
