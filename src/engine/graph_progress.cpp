/*
 * Walks the numbered filters in order and returns a message for the first one that would stall or
 * run without end. For each filter the lost-writer test comes before the nothing-connected test,
 * so a filter that fails both is reported for its lost writer.
 */
#include "engine/graph_progress.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/engine.h"

namespace pavilion::engine {

namespace {

constexpr const char* kNoProgress = "the graph cannot make progress: ";

// The filters with the node numbers connections give them.
std::vector<std::pair<std::size_t, Filter*>> numberedFilters(const Engine& engine) {
  std::vector<std::pair<std::size_t, Filter*>> filters;
  const std::vector<Filter*>& configured = engine.configuredFilters();
  for (std::size_t i = 0; i < configured.size(); ++i) filters.emplace_back(i + 1, configured[i]);
  // The emitter takes the number after the last configured filter: with three filters it is node
  // 4.
  if (engine.emitter() != nullptr) filters.emplace_back(configured.size() + 1, engine.emitter());
  return filters;
}

// "node 2 (rt_norm)", with the type word the configuration used.
std::string nodeName(std::size_t number, const Filter& filter) {
  const std::string& type = filter.path().extension();
  return "node " + std::to_string(number) + " (" + (type.empty() ? filter.typeName() : type) + ")";
}

}  // namespace

std::optional<std::string> findUnpacedFilter(const Engine& engine) {
  for (const auto& [number, filter] : numberedFilters(engine)) {
    const std::vector<PinPtr>& inputs = filter->inputs();
    for (const PinPtr& input : inputs) {
      // Only a synchronised input holds its filter back, so an unconnected input that is not
      // synchronised passes here.
      if (input->reader()->synchronised() && !input->hasLivePeer())
        return kNoProgress + std::string("input \"") + input->name() + "\" of " + nodeName(number, *filter) +
               " has no writer (a later connection took its output), so the filter never runs";
    }
    // One live peer is enough to count as fed. Filters without input pins are exempt from the test
    // below.
    const bool fed = std::any_of(inputs.begin(), inputs.end(), [](const PinPtr& pin) { return pin->hasLivePeer(); });
    if (!inputs.empty() && !fed && filter->is_ready())
      return kNoProgress + nodeName(number, *filter) +
             " has no input connected, so nothing paces it and it would run without end";
  }
  return std::nullopt;
}

}  // namespace pavilion::engine
