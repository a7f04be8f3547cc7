#include "engine/engine_context.h"

namespace pavilion::realtime {

EngineContext::EngineContext(ResourceSet resources, StreamSettings settings, std::shared_ptr<ResourceManager> manager)
    : BuildContext(std::move(resources), std::move(manager)), settings_(std::move(settings)) {}

EngineContext::EngineContext(const BuildContext& base, StreamSettings settings)
    : BuildContext(base), settings_(std::move(settings)) {}

EngineContext EngineContext::of(const BuildContext& context) {
  if (const auto* engine = dynamic_cast<const EngineContext*>(&context)) return *engine;
  return EngineContext(context, StreamSettings{});
}

}  // namespace pavilion::realtime
