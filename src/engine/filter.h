#pragma once

#include <tinyxml2.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/command_value.h"
#include "engine/filter_host.h"
#include "engine/frame.h"
#include "engine/filter_configuration.h"
#include "engine/pin.h"
#include "engine/thread_pool.h"
#include "resources/component.h"

namespace pavilion::engine {

// The base of every node of the engine graph.
//
// A filter is built by the engine's resource manager from its configuration
// document (read before the filter is built) and, when it needs one, the
// engine context of the build. A subclass constructor, in this order:
//
//   MyFilter::MyFilter(FilterConfiguration document)
//       : Filter(std::move(document)) {
//     if (!valid()) return;                         // unreadable: invalid
//     gain_ = realSetting("gain", 1.0);            // root attributes
//     add_input(std::make_shared<FloatPin>("in", Pin::Input));
//     add_output(std::make_shared<FloatPin>("out", Pin::Output, 13,
//                                           std::vector<std::string>{}));
//     add_command_name("gain");                     // optional
//     setTypeWord("rt_my");
//   }
//
// and implements process_frame (read inputFrame(i), compute, write at most
// one frame per output with writeOutput) and drop_frame (usually just
// writeDroppedFrames()). The engine drives step(); the base class advances
// the inputs, handles frame dropping, replaces missing input frames by zero
// frames and fits every float input frame to its pin's dimension before
// process_frame runs.
class Filter : public resources::Component {
 public:
  // Without a configuration the filter keeps its defaults; an unreadable
  // one makes it invalid.
  explicit Filter(FilterConfiguration configuration = {});
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;
  ~Filter() override;

  // Every filter reads file format 33 and later.
  int minimumVersion() const override;

  // Whether the engine may schedule a step now: not while another thread
  // holds the filter mutex, not while busy, never without inputs, and
  // otherwise when every input reader is ready (asked in index order,
  // stopping at the first that is not).
  virtual bool is_ready();

  // Pins by name or index; empty when there is no such pin.
  virtual std::weak_ptr<Pin> input_pin(const std::string& name);
  virtual std::weak_ptr<Pin> input_pin(std::size_t index);
  virtual std::weak_ptr<Pin> output_pin(const std::string& name);
  virtual std::weak_ptr<Pin> output_pin(std::size_t index);

  // Skips one time step: consumes or ignores the inputs without changing the
  // filter's state and writes a dropped zero frame to every output.
  virtual void drop_frame() = 0;
  // Computes one time step from the current input frames.
  virtual void process_frame() = 0;
  // Restores the running state of after prepare(); the base clears the
  // input readers. Runs while the engine is stopped.
  virtual void reset();
  // Gives every flexible output the shape of input 0.
  virtual void propagate_dimensions();
  // Called once the graph's shapes are settled.
  virtual void prepare();
  // A named command from the host: `value` holds the value to set, or
  // receives the reading of a query ("get_..."), of the kind the command's
  // filter defines. Runs on the host's thread, possibly during a step.
  // Unknown names, and values of another kind, are ignored.
  virtual void command(const std::string& name, CommandValue& value);
  // Offline recording of a processed event; only pass-through filters record.
  virtual void start_recording();
  // The recorded time series, or null.
  virtual std::unique_ptr<resources::Component> take_recording();

  // One scheduled time step (run by a worker of the engine's pool).
  void step();

  void add_input(PinPtr pin);
  void add_output(PinPtr pin);
  void add_command_name(std::string name);

  // Every flexible input whose peer is alive takes the peer's shape.
  void pull_input_shapes();
  bool owns_pin(const Pin* pin) const;
  bool owns_pin(const std::shared_ptr<Pin>& pin) const { return owns_pin(pin.get()); }
  // Passes an event to the engine's listeners for this filter.
  void raise_event(const std::string& name, const std::string& value);
  // Marks the filter busy under the filter mutex (the run loop, when it
  // schedules a step).
  void mark_busy();
  // Waits until a scheduled step has finished.
  void wait_until_idle() const;
  // Forgets a scheduled step that will never run (its pool failed or was
  // replaced); used by the engine while stopped.
  void clearBusy() { busy_.store(false); }
  // The job that runs one step on the engine's pool: queued after
  // mark_busy, so at most once at a time. Dropped unrun, it clears the busy
  // mark. Queuing it allocates nothing.
  ThreadPool::Job& stepJob() { return stepJob_; }

  const std::vector<PinPtr>& inputs() const { return inputs_; }
  const std::vector<PinPtr>& outputs() const { return outputs_; }
  const std::vector<std::string>& command_names() const { return command_names_; }
  bool busy() const { return busy_.load(); }
  bool allow_frame_dropping() const { return allow_frame_dropping_; }
  void setAllowFrameDropping(bool allow) { allow_frame_dropping_ = allow; }
  FilterHost* engine() const { return engine_; }
  void setEngine(FilterHost* engine) { engine_ = engine; }

 protected:
  // The root element of the configuration document, or null.
  const tinyxml2::XMLElement* configuration() const { return configuration_.root(); }
  // Root attributes of the configuration: integers and reals take the
  // leading number of the text (0 when none), booleans are true only for the
  // exact text "true"; an absent attribute (or no document) gives `fallback`.
  int intSetting(const char* name, int fallback) const;
  double realSetting(const char* name, double fallback) const;
  bool boolSetting(const char* name, bool fallback) const;
  std::string stringSetting(const char* name, const std::string& fallback) const;

  // Sets the component's type word (the extension it answers to).
  void setTypeWord(const std::string& word);

  // The current frame of input `index` during process_frame / drop_frame.
  Frame& inputFrame(std::size_t index) const;
  // Writes a frame to output `index`; the frame is dropped when the output
  // is not connected or the frame is null. Returns true when it was queued.
  bool writeOutput(std::size_t index, FramePtr frame);
  // The usual drop_frame: one dropped zero frame on every connected output.
  void writeDroppedFrames();

 private:
  // Replaces the empty placeholder of an input that received nothing by a
  // zero frame of the pin's shape, and fits frames of another width to it.
  void conformInput(Pin& pin);
  bool allInputsReady();

  class StepJob final : public ThreadPool::Job {
   public:
    explicit StepJob(Filter& filter) : filter_(filter) {}
    void run() override { filter_.step(); }
    void release(bool ran) noexcept override {
      if (!ran) filter_.clearBusy();
    }

   private:
    Filter& filter_;
  };

  FilterHost* engine_ = nullptr;
  StepJob stepJob_{*this};
  std::vector<PinPtr> inputs_;
  std::vector<PinPtr> outputs_;
  std::atomic<bool> busy_ = false;
  bool allow_frame_dropping_ = false;
  bool reportedMisfit_ = false;
  std::vector<std::string> command_names_;
  std::mutex mutex_;
  FilterConfiguration configuration_;
};

}  // namespace pavilion::engine
