#pragma once
// The name patterns resources are searched by ("*.ctr", "*.lstm_msynth.nnet",
// "voice.rt_norm"): "*" stands for any run of characters (also none), "." and
// "?" for any one character, every other character for itself. The whole
// name must match; letter case counts.

#include <string_view>

namespace pavilion::resources {

// Iterative: time at most proportional to the product of the lengths, stack
// use constant, whatever the name.
bool matchesNamePattern(std::string_view pattern, std::string_view name);

}  // namespace pavilion::resources
