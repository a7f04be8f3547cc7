#pragma once
// Small filters and helpers for building engines from configuration text in
// tests: the configuration is written to a temporary file and the resource
// manager builds the engine from it, as it does from an archive.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine.h"
#include "resources/resource_manager.h"
#include "support/temp_folder.h"

namespace pavilion::test {

using engine::Filter;
using engine::FloatPin;
using engine::Pin;
using Names = std::vector<std::string>;

// Forwards "in" to "out"; both flexible.
class Relay : public engine::Filter {
 public:
  Relay() {
    add_input(std::make_shared<engine::FloatPin>("in", engine::Pin::Input));
    add_output(std::make_shared<engine::FloatPin>("out", engine::Pin::Output));
    setTypeWord("rt_test_relay");
  }
  void process_frame() override {
    engine::FramePtr frame;
    inputs()[0]->reader()->take(frame);
    writeOutput(0, std::move(frame));
  }
  void drop_frame() override { writeDroppedFrames(); }
};

// Keeps every frame that reaches "in".
class Collector : public engine::Filter {
 public:
  Collector() {
    add_input(std::make_shared<engine::FloatPin>("in", engine::Pin::Input));
    setTypeWord("rt_test_collect");
  }
  void process_frame() override {
    std::lock_guard lock(mutex_);
    frames_.push_back(inputFrame(0).values);
  }
  void drop_frame() override {}
  std::vector<std::vector<float>> frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<float>> frames_;
};

// A fixed two-channel output ("a", "b") and no inputs.
class Pair : public engine::Filter {
 public:
  Pair() {
    add_output(std::make_shared<engine::FloatPin>("out", engine::Pin::Output, 2, Names{"a", "b"}));
    setTypeWord("rt_test_pair");
  }
  void process_frame() override {}
  void drop_frame() override {}
};

// A fixed two-channel input named "x", "y".
class XyInput : public engine::Filter {
 public:
  XyInput() {
    add_input(std::make_shared<engine::FloatPin>("in", engine::Pin::Input, 2, Names{"x", "y"}));
    setTypeWord("rt_test_xy");
  }
  void process_frame() override {}
  void drop_frame() override {}
};

// Throws from every step; counts the steps it was given.
class Thrower : public engine::Filter {
 public:
  Thrower() {
    add_input(std::make_shared<engine::FloatPin>("in", engine::Pin::Input));
    setTypeWord("rt_test_throw");
  }
  void process_frame() override {
    ++steps;
    throw std::runtime_error("thrower failed");
  }
  void drop_frame() override { process_frame(); }
  std::atomic<int> steps{0};
};

// Registers the command "ping" and appends who received it to the list of
// names the command carries.
class Pinger : public engine::Filter {
 public:
  Pinger() {
    add_input(std::make_shared<engine::FloatPin>("in", engine::Pin::Input));
    add_command_name("ping");
    setTypeWord("rt_test_ping");
  }
  void process_frame() override {}
  void drop_frame() override {}
  void command(const std::string& name, engine::CommandValue& value) override {
    if (auto* received = std::get_if<std::vector<std::string>>(&value))
      received->push_back(name + "@" + std::to_string(id()));
  }
};

// Registers the test filter types (and "engine") for the lifetime of the
// object.
class TestTypes {
 public:
  TestTypes() {
    add<engine::Engine>("engine");
    add<Relay>("rt_test_relay");
    add<Collector>("rt_test_collect");
    add<Pair>("rt_test_pair");
    add<XyInput>("rt_test_xy");
    add<Thrower>("rt_test_throw");
    add<Pinger>("rt_test_ping");
  }
  ~TestTypes() {
    for (const auto& type : types_) resources::ResourceManager::unregisterType(type);
  }
  TestTypes(const TestTypes&) = delete;
  TestTypes& operator=(const TestTypes&) = delete;

  template <class T>
  void add(const std::string& type) {
    resources::ResourceManager::registerType(type, [](const resources::BuildContext& context) -> std::unique_ptr<resources::Component> {
      return engine::constructConfigured<T>(context);
    });
    types_.push_back(type);
  }

 private:
  std::vector<std::string> types_;
};

// An engine configuration made of filter types and connection texts.
struct EngineConfig {
  EngineConfig(std::vector<std::string> types, std::vector<std::string> texts, std::string attributes = {})
      : filters(std::move(types)), connections(std::move(texts)), rootAttributes(std::move(attributes)) {}

  std::vector<std::string> filters;      // type words, nodes 1..N
  std::vector<std::string> connections;  // connection element texts
  std::string rootAttributes;           // e.g. allow_frame_dropping="true"

  std::string xml() const {
    std::string text = "<engine " + rootAttributes + "><filters>";
    for (const auto& type : filters) text += "<filter type=\"" + type + "\"/>";
    text += "</filters><connections>";
    for (const auto& connection : connections) text += "<connection>" + connection + "</connection>";
    return text + "</connections></engine>";
  }
};

// Engine files carry the format version; a text that names none gets the
// current one, as every saved file does.
inline std::string stamped(const std::string& xml) {
  const std::string root = "<engine";
  if (xml.rfind(root, 0) != 0 || xml.find("pavilion_version") != std::string::npos) return xml;
  return root + " pavilion_version=\"51\"" + xml.substr(root.size());
}

// Builds an engine from configuration text, within the calling thread's
// resource groups and the given stream settings; null when the manager
// refuses it (invalid engine). Exceptions of the construction pass through.
inline std::unique_ptr<engine::Engine> buildEngine(const std::string& xml, const engine::StreamSettings& settings = {}) {
  TempFolder folder;
  const auto file = folder.path() / "test.m.engine";
  writeFile(file, stamped(xml));
  const auto manager = resources::ResourceManager::instance();
  return manager->load<engine::Engine>(file.string(), engine::EngineContext(manager->threadContext(), settings));
}

inline std::unique_ptr<engine::Engine> buildEngine(const EngineConfig& config, const engine::StreamSettings& settings = {}) {
  return buildEngine(config.xml(), settings);
}

}  // namespace pavilion::test
