// The engine's side of its output: the emitter at the tail of the graph.

#include "engine/engine.h"

namespace pavilion::engine {

namespace {

OutputStage* outputStage(Filter* emitter) { return dynamic_cast<OutputStage*>(emitter); }

}  // namespace

void Engine::set_output_callback(OutputStage::OutputCallback callback) {
  if (OutputStage* stage = outputStage(emitter_)) stage->set_output_callback(std::move(callback));
}

std::string Engine::output_description() {
  OutputStage* stage = outputStage(emitter_);
  return stage != nullptr ? stage->describe(context_.settings()) : std::string();
}

}  // namespace pavilion::engine
