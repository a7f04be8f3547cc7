#pragma once
// Whether the audio can pace every filter of a built engine graph. Frames
// enter only through the source, so a filter is paced when its inputs lead
// back to a writer. Two kinds of filter break that:
// - one whose input was connected (so it waits for frames there) but whose
//   writer was taken by a later connection of the same output: it never
//   runs, and nothing after it does;
// - one without any input connected that is ready all the same (its inputs
//   do not hold it back while nothing has arrived): it runs again and again
//   without end, and the graph never settles.

#include <optional>
#include <string>

namespace pavilion::engine {

class Engine;

// The first such filter in node order (the configured filters, then the
// emitter), described as "the graph cannot make progress: node 2 (rt_norm)
// has no input connected; ..."; nothing when every filter is paced. Asks
// filters whether they are ready, so call it only while the engine is
// stopped and its steps have finished.
std::optional<std::string> findUnpacedFilter(const Engine& engine);

}  // namespace pavilion::engine
