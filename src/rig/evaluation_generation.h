#pragma once
// The counters of one rig tree: an evaluation of the rig starts a new
// generation, and a node evaluates at most once per generation; a
// variability analysis starts a new pass. Every rig holds its own counters
// in the node at the top of its tree, so rigs evaluated on different threads
// never see each other's generations.

#include <cstdint>

namespace pavilion::rig {

struct EvaluationCounters {
  std::uint32_t generation = 0;
  std::uint32_t analysisPass = 0;
};

}  // namespace pavilion::rig
