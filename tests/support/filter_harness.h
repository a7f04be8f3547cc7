#pragma once
// Drives one filter without an engine: output pins of the test feed its
// inputs, an input pin of the test collects each of its outputs, and step()
// runs one time step as the engine would.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filter.h"
#include "engine/pin.h"

namespace pavilion::test {

class FilterHarness {
 public:
  explicit FilterHarness(engine::Filter& filter) : filter_(filter) {
    for (const auto& out : filter.outputs()) {
      auto sink = std::make_shared<engine::FloatPin>("sink", engine::Pin::Input);
      if (!out->connect(*sink)) throw std::runtime_error("cannot collect " + out->name());
      sinks_[out->name()] = sink;
    }
  }

  // Connects a feeding pin to the filter's input `name`, synchronised as the
  // engine makes every connection that is not marked "desync".
  void connect(const std::string& name) {
    auto input = filter_.input_pin(name).lock();
    if (!input) throw std::runtime_error("no input " + name);
    input->reader()->setSynchronised(true);
    auto feed = std::make_shared<engine::FloatPin>("feed", engine::Pin::Output);
    if (!feed->connect(*input)) throw std::runtime_error("cannot feed " + name);
    feeds_[name] = feed;
  }

  // Queues one frame on input `name` (connected on first use).
  void feed(const std::string& name, std::vector<float> values, bool dropped = false) {
    if (!feeds_.count(name)) connect(name);
    auto frame = std::make_unique<engine::Frame>(std::move(values));
    frame->dropped = dropped;
    feeds_[name]->write(std::move(frame));
  }

  void step() { filter_.step(); }

  // The oldest frame the filter wrote to output `name`, or null.
  engine::FramePtr take(const std::string& name) {
    auto* reader = sinks_.at(name)->reader();
    if (reader->queued() == 0) return nullptr;
    reader->advance();
    engine::FramePtr frame;
    reader->take(frame);
    return frame;
  }

 private:
  engine::Filter& filter_;
  std::map<std::string, std::shared_ptr<engine::Pin>> feeds_;
  std::map<std::string, std::shared_ptr<engine::Pin>> sinks_;
};

}  // namespace pavilion::test
