#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace pavilion::engine {

// One node of an engine graph: the filter it owns and what the graph sort
// needs to order it.
template <class T>
struct Node {
  explicit Node(std::unique_ptr<T> owned) : filter(std::move(owned)) {}

  // 0 unvisited, 1 being visited, 2 done.
  std::int32_t mark = 0;
  std::unique_ptr<T> filter;
  // The longest path, in edges, from this node to a node without successors.
  std::uint64_t height = 0;
  // The nodes this node's output pins feed.
  std::vector<std::weak_ptr<Node>> successors;
};

}  // namespace pavilion::engine
