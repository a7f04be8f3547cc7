/*
 * Creates engine contexts from a resource set or from an existing build context, adding the stream
 * settings.
 */
#include "engine/engine_context.h"

namespace pavilion::engine {

EngineContext::EngineContext(resources::ResourceSet resources, StreamSettings settings, std::shared_ptr<resources::ResourceManager> manager)
    : resources::BuildContext(std::move(resources), std::move(manager)), settings_(std::move(settings)) {}

EngineContext::EngineContext(const resources::BuildContext& base, StreamSettings settings)
    : resources::BuildContext(base), settings_(std::move(settings)) {}

EngineContext EngineContext::of(const resources::BuildContext& context) {
  // Returns a copy, so later setSettings calls on the result leave the caller's context as it was.
  if (const auto* engine = dynamic_cast<const EngineContext*>(&context)) return *engine;
  return EngineContext(context, StreamSettings{});
}

}  // namespace pavilion::engine
