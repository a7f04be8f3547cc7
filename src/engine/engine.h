#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/processor.h"
#include "engine/engine_context.h"
#include "engine/filter.h"
#include "engine/filter_host.h"
#include "engine/graph_node.h"
#include "engine/input_result.h"
#include "engine/output_stage.h"

namespace pavilion::engine {

class Source;
class ThreadPool;

// The filter graph of one character: a Source at its head, the filters its
// configuration names, and (when one can be built) an emitter at its tail,
// joined pin to pin and ordered so that every filter comes before the
// filters that feed it.
//
// The engine is built by the resource manager for the type word "engine";
// its configuration document is an XML file:
//
//   <engine allow_frame_dropping="false">
//     <filters>
//       <filter type="rt_mfcc" config="*"/>     node 1 (node 0 is the source)
//       <filter type="rt_norm"/>                node 2
//     </filters>
//     <connections>
//       <connection>0,resampled_audio,1,audio</connection>
//       <connection desync="true">1,mfcc,2,input</connection>
//     </connections>
//   </engine>
//
// The emitter, when built, is node N + 1. A connection without four items,
// or a filter that cannot be built, leaves the engine invalid; a connection
// whose indices are not unsigned numbers or name no node, or whose pins do
// not connect, throws std::runtime_error from the constructor.
//
// Running is driven by events: audio pushed into the source and every
// finished step wake the run loop (a thread of its own), which hands the
// steps of every ready filter to the thread pool.
class Engine : public data::Processor, public FilterHost {
 public:
  using NodePtr = std::shared_ptr<Node<Filter>>;
  using ErrorCallback = std::function<void(const std::string&)>;
  using Listener = std::function<void(const std::string& name, const std::string& value)>;

  // Builds the graph from the configuration of the resource being built;
  // its filters, source and emitter are built within `context` (a copy is
  // kept: the resources stay alive with the engine).
  explicit Engine(const EngineContext& context);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Stops, then destroys the pool (its queued steps finish first), then the
  // graph.
  ~Engine() override;

  // Engine files of format 33 and later are read; older ones are refused
  // (the engine is then invalid).
  int minimumVersion() const override;
  // A constant class code of the engine component (25).
  virtual int classCode() const;

  // Offline processing of a recorded take: runs the event's last audio
  // through the graph as fast as it computes (runOffline), with recording
  // on in every filter and the emitter's packets decoded by a recording
  // player (packet_recorder.h), then adds each filter's recording (named
  // "filter_<i>.rts", i its position in the configuration's filter list)
  // and the player's motion to the event. The engine is left stopped, its
  // output callback cleared. Refused (false, reason logged, the event
  // unchanged) for an event without audio, audio at a rate the source does
  // not take, an event whose regular series do not run at 100 frames per
  // second, an invalid engine or one without source, and when the run
  // fails.
  bool process_event(data::Event& event) override;

  // Takes the filter and appends it to the graph; ignored (the filter is
  // destroyed) when it is null or the engine is running.
  void add_node(std::unique_ptr<Filter> filter);

  // Calls `command` on every filter that registered the name, in the order
  // they were added; false when none did. A query's answer is left in
  // `value` (unchanged when nobody answered).
  // The table is fixed once the engine is built, so any thread may send;
  // a name nobody registered changes nothing.
  bool send_command(const std::string& name, CommandValue& value);
  // The command names the filters registered, in name order.
  std::vector<std::string> command_names() const;

  // The graph in run order (sinks first, the source last) once built.
  const std::vector<NodePtr>& nodes() const { return nodes_; }
  Source* source() const { return source_; }
  Filter* emitter() const { return emitter_; }
  // The filters of the configuration's filter list, in document order
  // (without source and emitter).
  const std::vector<Filter*>& configuredFilters() const { return configuredFilters_; }

  // Receives the message of a failed filter step, once per run of the loop,
  // on the run loop's thread just before the loop ends. Install it while the
  // engine is stopped.
  //
  // The callback runs on the thread that start, stop and the destructor
  // wait for, so from inside it:
  // - stop() only marks the engine stopped (the loop ends when the callback
  //   returns) and does not wait;
  // - destroying the engine is allowed: it stops, destroys the pool and the
  //   graph, and the loop's thread ends on its own once the callback returns
  //   (the callback must not touch the engine afterwards);
  // - start(), restart() and set_pool_size() are refused with a logged
  //   error (start() then returns 2); call them from another thread.
  // Filter steps and the emitter's output callback run on the pool's
  // workers and must not stop, restart or destroy the engine either.
  void set_error_callback(ErrorCallback callback);
  const ErrorCallback& error_callback() const { return error_callback_; }
  // Replaces the pool by one of `workers` workers; the previous pool
  // finishes its queued steps first.
  void set_pool_size(std::size_t workers);

  // 0, or 2 when already running (or when called from the error callback).
  int start();
  void stop();
  // Stops if running, gives the source the engine's input settings again
  // (or new ones), lets the emitter settle its shapes again, and starts
  // again if it was running.
  void restart();
  void restart(const StreamSettings& settings);
  // The settings the engine was built with, or last restarted with.
  const StreamSettings& settings() const { return context_.settings(); }
  bool running() const { return running_.load(); }

  // Hands the callback to the emitter, which calls it with every packet;
  // nothing happens without an emitter. Install it while stopped.
  void set_output_callback(OutputStage::OutputCallback callback);
  // The emitter's decoding configuration of its packets; empty without an
  // emitter.
  std::string output_description();

  // Hands audio to the source when there is one and the engine runs and
  // answers what the source did with it; otherwise the audio is discarded
  // (Stopped, or Dropped without a source).
  InputResult push_audio(const void* samples, unsigned int count, const void* userData);

  // FilterHost: wakes the run loop.
  void wake() override;
  void deliverEvent(const Filter& filter, const std::string& name, const std::string& value) override;
  // Registers a listener for the events one filter raises.
  void addListener(const Filter& filter, Listener listener);

  // Waits until the graph has settled: a scan of the run loop that started
  // after everything that woke it so far found no step scheduled or
  // running, no filter that could step with the frames queued on its inputs
  // and no whole frame of audio stored in the source. False when the time
  // runs out or the run loop is not running (stopped, or ended by a failed
  // step).
  bool wait_until_idle(std::chrono::milliseconds timeout);

 private:
  // False when construction stopped early (the engine is then invalid).
  bool construct();
  bool addFilters(const tinyxml2::XMLElement* filters);
  void addEmitter();
  void connectAll(const tinyxml2::XMLElement* connections);
  void connect(const std::string& text, bool desync);
  bool sortGraph();

  void run();
  // Whether the calling thread is this engine's run loop (the error
  // callback runs there); `operation` is refused with a logged reason.
  bool refusedOnLoopThread(const char* operation) const;
  // Hands the step of every ready filter to the pool.
  void scheduleReadyFilters();
  // No step is scheduled or running and no frame or audio waits anywhere.
  bool graphSettled() const;

  EngineContext context_;
  std::vector<NodePtr> nodes_;
  Source* source_ = nullptr;
  Filter* emitter_ = nullptr;
  std::vector<Filter*> configuredFilters_;
  std::map<std::string, std::vector<Filter*>> command_table_;

  ErrorCallback error_callback_;
  std::unique_ptr<ThreadPool> pool_;
  std::atomic<bool> running_ = false;
  std::mutex start_stop_mutex_;
  std::mutex loop_mutex_;
  std::condition_variable loop_wakeup_;
  // The run loop's thread; joined by stop, detached when the engine is
  // destroyed from that thread itself.
  std::thread management_;
  // Wake-ups so far, and the count the last scan started from; both under
  // loop_mutex_. Lets the run loop tell a real wake-up from a spurious one
  // and wait_until_idle tell a settled graph from one still working.
  std::uint64_t wakeups_ = 0;
  std::uint64_t scanned_ = 0;
  std::uint64_t idleThrough_ = 0;
  bool loopAlive_ = false;
  std::condition_variable idleChanged_;

  std::mutex listenersMutex_;
  std::map<const Filter*, std::vector<Listener>> listeners_;
};

}  // namespace pavilion::engine
