#include "rig/evaluation_generation.h"

#include <atomic>

namespace pavilion {

namespace {
// Atomic so that rigs evaluated on different threads (the player's rig and a
// generator's own copy) never race on the counter; a generation moving on
// in the middle of another rig's pass only makes a node evaluate again.
std::atomic<std::uint32_t> generation{0};
std::atomic<std::uint32_t> analysisPass{0};
}  // namespace

std::uint32_t currentGeneration() { return generation.load(std::memory_order_relaxed); }

std::uint32_t advanceGeneration() { return generation.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint32_t currentAnalysisPass() { return analysisPass.load(std::memory_order_relaxed); }

std::uint32_t advanceAnalysisPass() { return analysisPass.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace pavilion
