#pragma once
// Following the chain of "source" links of scalars or vectors.

#include <unordered_set>

namespace pavilion::rig {

// Whether the chain of sources starting at `start` reaches `target`. Stops
// at a cycle that does not pass through `target`.
template <class T>
bool sourceChainReaches(const T* start, const T* target) {
  std::unordered_set<const T*> seen;
  for (const T* node = start; node != nullptr; node = node->source()) {
    if (node == target) return true;
    if (!seen.insert(node).second) return false;
  }
  return false;
}

}  // namespace pavilion::rig
