// Ordering of the engine graph and settling of its pin shapes.

#include <algorithm>

#include "engine/engine.h"

namespace pavilion::engine {

namespace {

using NodePtr = Engine::NodePtr;

// Resets the sorting state of each node and links it to the nodes its outputs feed, found by
// asking which filter owns the connected pin. Two outputs into one filter list it twice, which
// does no harm to the visit or the heights.
void findSuccessors(const std::vector<NodePtr>& nodes) {
  for (const auto& node : nodes) {
    node->mark = 0;
    node->height = 0;
    node->successors.clear();
    for (const auto& output : node->filter->outputs()) {
      const std::shared_ptr<Pin> peer = output->peer().lock();
      if (!peer) continue;
      auto fed = std::find_if(nodes.begin(), nodes.end(),
                              [&peer](const NodePtr& candidate) { return candidate->filter->owns_pin(peer); });
      if (fed != nodes.end()) node->successors.push_back(*fed);
    }
  }
}

// Depth-first visit appending every node after all the nodes it feeds;
// false on a cycle.
bool visit(const NodePtr& node, const std::vector<NodePtr>& nodes, std::vector<NodePtr>& order) {
  // Mark 0 is unvisited, 1 is on the current path and 2 is finished. Meeting a 1 again means the
  // path has come back to itself, while a 2 is merely a node reached by a second route.
  if (node->mark == 1) return false;
  if (node->mark == 2) return true;
  node->mark = 1;
  for (const auto& weak : node->successors) {
    const NodePtr successor = weak.lock();
    if (!successor || std::find(nodes.begin(), nodes.end(), successor) == nodes.end()) continue;
    if (!visit(successor, nodes, order)) return false;
  }
  node->mark = 2;
  order.push_back(node);
  return true;
}

// A node's height is its longest path to a sink. For source to A, A to B, and both A and B to the
// emitter, the emitter gets 0, B 1, A 2 and the source 3.
void assignHeights(const std::vector<NodePtr>& order) {
  // Successors come earlier in `order`, so their heights are final.
  for (const auto& node : order) {
    node->height = 0;
    for (const auto& weak : node->successors) {
      if (const NodePtr successor = weak.lock()) node->height = std::max(node->height, successor->height + 1);
    }
  }
}

// Unconnected pins have no peer to disagree with and pass.
bool pinsCompatible(const std::vector<PinPtr>& pins) {
  return std::all_of(pins.begin(), pins.end(), [](const PinPtr& pin) {
    const std::shared_ptr<Pin> peer = pin->peer().lock();
    return !peer || pin->is_compatible(*peer);
  });
}

}  // namespace

bool Engine::sortGraph() {
  if (nodes_.empty()) return false;
  findSuccessors(nodes_);

  std::vector<NodePtr> order;
  for (const auto& node : nodes_) {
    if (node->mark == 0 && !visit(node, nodes_, order)) return false;
  }
  assignHeights(order);
  std::stable_sort(order.begin(), order.end(),
                   [](const NodePtr& a, const NodePtr& b) { return a->height < b->height; });
  // From here on positions in nodes_ no longer match the indices used in the configuration. Plain
  // filter pointers remain good, since only the shared pointers to the nodes were moved.
  nodes_ = std::move(order);

  // Feeding filters first, so every filter sees its inputs' final shapes.
  for (auto node = nodes_.rbegin(); node != nodes_.rend(); ++node) {
    Filter& filter = *(*node)->filter;
    // The three calls depend on this order: a filter takes its input shapes, derives its own
    // dimensions from them, and then prepares with the result.
    filter.pull_input_shapes();
    filter.propagate_dimensions();
    filter.prepare();
  }
  return std::all_of(nodes_.begin(), nodes_.end(), [](const NodePtr& node) {
    return pinsCompatible(node->filter->outputs()) && pinsCompatible(node->filter->inputs());
  });
}

}  // namespace pavilion::engine
