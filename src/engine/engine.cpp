/*
 * Builds an engine's graph from its configuration and routes named commands to the filters in it.
 * The constructor works in one fixed sequence: source, configured filters, emitter, connections,
 * sorting. Connections address nodes by their position in nodes_, so they must be made after the
 * last node is added and before sorting reorders the list. nodes_ owns the filters; source_,
 * emitter_, configuredFilters_ and the command table hold plain pointers to the same objects.
 */
#include "engine/engine.h"

#include <tinyxml2.h>

#include <stdexcept>

#include "engine/log_categories.h"
#include "engine/engine_connection.h"
#include "engine/graph_progress.h"
#include "engine/source.h"
#include "engine/thread_pool.h"
#include "resources/resource_manager.h"
#include "resources/xml_attributes.h"

namespace pavilion::engine {

namespace {

// The oldest engine file format this engine reads.
constexpr int kMinimumVersion = 33;

// "config.type", with "*" for an absent or empty configuration name.
std::string filterResourceName(const tinyxml2::XMLElement& element) {
  // The default covers an absent attribute and the next line an empty one, so type="rt_norm"
  // without a config is requested as "*.rt_norm".
  std::string config = resources::readStringAttribute(&element, "config", "*");
  if (config.empty()) config = "*";
  return config + "." + resources::readStringAttribute(&element, "type", "");
}

}  // namespace

Engine::Engine(const EngineContext& context) : context_(context) {
  PAV_LOG_TO(kEngineLog, Info) << "Engine construction start.";
  // A false result ends construction before an id is assigned. A connection with the wrong number
  // of items only marks the engine invalid, so construct() can still return true for it and the
  // steps below run.
  if (!construct()) return;  // invalid: the manager discards the engine
  assignId();
  PAV_LOG_TO(kEngineLog, Info) << "Engine construction complete.";
  path().addExtension("engine");
}

int Engine::minimumVersion() const { return kMinimumVersion; }

bool Engine::construct() {
  tinyxml2::XMLDocument document;
  // No document: an empty engine. An unreadable one: invalid.
  if (!loadXmlIfPresent(document, static_cast<std::uint32_t>(minimumVersion()))) return valid();
  const tinyxml2::XMLElement* root = document.RootElement();
  if (root == nullptr) {
    setValid(false);
    return false;
  }
  PAV_LOG_TO(kEngineLog, Info) << "Parsed Engine config.";
  const bool allowFrameDropping = resources::readBoolAttribute(root, "allow_frame_dropping", false);

  PAV_LOG_TO(kEngineLog, Info) << "Constructing Source.";
  // Added first, which makes the source node 0 in the connection texts. The plain pointer is taken
  // before the move because add_node consumes the unique_ptr.
  auto source = std::make_unique<Source>(context_.settings());
  Source* rawSource = source.get();
  add_node(std::move(source));
  source_ = rawSource;
  PAV_LOG_TO(kEngineLog, Info) << "Source construction completed.";

  if (!addFilters(root->FirstChildElement("filters"))) return false;
  addEmitter();

  // Placed after addEmitter so that the source and the emitter get the flag too, not just the
  // configured filters.
  if (allowFrameDropping) {
    for (const auto& node : nodes_) node->filter->setAllowFrameDropping(true);
  }

  PAV_LOG_TO(kEngineLog, Info) << "Creating internal connections";
  connectAll(root->FirstChildElement("connections"));
  PAV_LOG_TO(kEngineLog, Info) << "Finished creating internal connections.";

  PAV_LOG_TO(kEngineLog, Info) << "Sorting filters.";
  // Fails on a cycle, or when two joined pins are still incompatible once their shapes are
  // settled.
  if (!sortGraph()) {
    setValid(false);
    return false;
  }
  PAV_LOG_TO(kEngineLog, Info) << "Finished sorting filters.";
  // Such a graph still builds, but would spin or stall once running.
  if (const auto problem = findUnpacedFilter(*this)) {
    PAV_LOG_TO(kEngineLog, Warning) << *problem;
  }
  return true;
}

bool Engine::addFilters(const tinyxml2::XMLElement* filters) {
  PAV_LOG_TO(kEngineLog, Info) << "Adding filters.";
  const tinyxml2::XMLElement* element = filters ? filters->FirstChildElement("filter") : nullptr;
  // Only the first element is looked up by name; each sibling element after it is read as a filter
  // whatever its tag. The logged i starts at 0, so filter i becomes node i + 1.
  for (int i = 0; element != nullptr; element = element->NextSiblingElement(), ++i) {
    PAV_LOG_TO(kEngineLog, Info) << "Loading filter " << i << " started.";
    std::unique_ptr<Filter> filter;
    // Without a type nothing is loaded and the filter stays null, which takes the same failure
    // path as a load that yields nothing.
    if (element->Attribute("type") != nullptr)
      filter = context_.load<Filter>(filterResourceName(*element));
    if (!filter) {
      PAV_LOG_TO(kEngineLog, Error) << "Loading filter " << i << " failed.";
      setValid(false);
      return false;
    }
    configuredFilters_.push_back(filter.get());
    add_node(std::move(filter));
    PAV_LOG_TO(kEngineLog, Info) << "Loading filter " << i << " completed.";
  }
  PAV_LOG_TO(kEngineLog, Info) << "Finished adding filters.";
  return true;
}

void Engine::addEmitter() {
  PAV_LOG_TO(kEngineLog, Info) << "Emitter construction start.";
  // Failing to get an emitter is not an error: emitter_ stays null and the graph is built without
  // one.
  if (auto emitter = context_.load<Filter>("*.emitter")) {
    emitter_ = emitter.get();
    add_node(std::move(emitter));
  }
  PAV_LOG_TO(kEngineLog, Info) << "Emitter construction complete.";
}

void Engine::connectAll(const tinyxml2::XMLElement* connections) {
  const tinyxml2::XMLElement* element = connections ? connections->FirstChildElement("connection") : nullptr;
  for (; element != nullptr; element = element->NextSiblingElement()) {
    // GetText returns null for an element without text. The empty string used instead splits into
    // no items, so connect rejects it by its item count.
    const char* text = element->GetText();
    connect(text ? text : "", resources::readBoolAttribute(element, "desync", false));
  }
}

void Engine::connect(const std::string& text, bool desync) {
  const std::vector<std::string> items = splitConnectionItems(text);
  // A wrong count marks the engine invalid and returns, so the remaining connections are still
  // tried. Bad indices and pins throw instead and end construction at once.
  if (items.size() != 4) {
    PAV_LOG_TO(kEngineLog, Error) << "Could not construct engine, bad pin connection. Incorrect number of elements.";
    setValid(false);
    return;
  }
  const ConnectionSpec connection = parseConnection(items);
  // Both indices are checked before either is used. With a source, two filters and an emitter the
  // size is 4, so index 3 is accepted and index 4 throws.
  if (connection.sourceIndex >= nodes_.size() || connection.destinationIndex >= nodes_.size())
    throw std::runtime_error(badIndexMessage(items, missingNodeExplanation(nodes_.size())));
  Filter& from = *nodes_[connection.sourceIndex]->filter;
  Filter& to = *nodes_[connection.destinationIndex]->filter;

  // A pin that cannot be locked stays null. The last condition tests both pins before connecting,
  // so a null pin and a refused connection end in the same exception.
  std::shared_ptr<Pin> input = to.input_pin(connection.destinationPin).lock();
  if (input && !desync) input->reader()->setSynchronised(true);
  std::shared_ptr<Pin> output = from.output_pin(connection.sourcePin).lock();
  if (!input || !output || !output->connect(*input)) throw std::runtime_error(badPinsMessage(connection));
}

void Engine::add_node(std::unique_ptr<Filter> filter) {
  if (!filter || running_.load()) return;
  filter->setEngine(this);
  filter->assignId();
  // Filled while the unique_ptr still holds the filter; the pointers stay good because the node
  // takes over the same object. Filters registering the same name share one entry.
  for (const auto& name : filter->command_names()) command_table_[name].push_back(filter.get());
  nodes_.push_back(std::make_shared<Node<Filter>>(std::move(filter)));
}

std::vector<std::string> Engine::command_names() const {
  std::vector<std::string> names;
  names.reserve(command_table_.size());
  for (const auto& entry : command_table_) names.push_back(entry.first);
  return names;
}

bool Engine::send_command(const std::string& name, CommandValue& value) {
  const auto found = command_table_.find(name);
  if (found == command_table_.end()) return false;
  // The filters receive the same value object in turn, so a later one sees what an earlier one
  // wrote, and the last answer written is the one the caller gets.
  for (Filter* filter : found->second) filter->command(name, value);
  return !found->second.empty();
}

}  // namespace pavilion::engine
