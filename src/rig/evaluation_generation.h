#pragma once
// The process-wide evaluation generation: a rig evaluation starts a new
// generation, and a node evaluates at most once per generation.

#include <cstdint>

namespace pavilion {

std::uint32_t currentGeneration();
// Starts a new generation and returns it.
std::uint32_t advanceGeneration();

// The process-wide counter of variability analysis passes.
std::uint32_t currentAnalysisPass();
std::uint32_t advanceAnalysisPass();

}  // namespace pavilion
