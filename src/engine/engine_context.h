#pragma once
// What an engine and every filter in it are built from besides their own
// configuration: the resource set of the transceiver (or tool) that creates
// the engine, and the stream settings its creation recorded. Filters take it
// as a constructor argument; the engine keeps a copy for the filters it
// builds and for its source's reconfiguration.

#include <memory>
#include <type_traits>

#include "engine/filter_configuration.h"
#include "engine/stream_settings.h"
#include "resources/build_context.h"
#include "resources/build_scope.h"

namespace pavilion::engine {

class EngineContext : public resources::BuildContext {
 public:
  EngineContext(resources::ResourceSet resources, StreamSettings settings, std::shared_ptr<resources::ResourceManager> manager = nullptr);
  EngineContext(const resources::BuildContext& base, StreamSettings settings);

  // The context itself when `context` is an engine context, else one over
  // its resources with default stream settings (a filter loaded on its own,
  // outside an engine).
  static EngineContext of(const resources::BuildContext& context);

  const StreamSettings& settings() const { return settings_; }
  void setSettings(const StreamSettings& settings) { settings_ = settings; }

 private:
  StreamSettings settings_;
};

// A T built within a build's context. A filter that takes its
// configuration document gets the one at the path being built
// (FilterConfiguration), and the engine context (see EngineContext::of)
// when it takes that too; anything else gets the engine context when it
// takes one, else is built as constructWithin builds it. The factories of
// the type tables use it.
template <class T>
std::unique_ptr<T> constructConfigured(const resources::BuildContext& context) {
  if constexpr (std::is_constructible_v<T, const EngineContext&, FilterConfiguration>) {
    return std::make_unique<T>(EngineContext::of(context), FilterConfiguration::load(resources::currentBuildPath()));
  } else if constexpr (std::is_constructible_v<T, FilterConfiguration>) {
    return std::make_unique<T>(FilterConfiguration::load(resources::currentBuildPath()));
  } else if constexpr (std::is_constructible_v<T, const EngineContext&> &&
                       !std::is_constructible_v<T, const resources::BuildContext&>) {
    return std::make_unique<T>(EngineContext::of(context));
  } else {
    return resources::constructWithin<T>(context);
  }
}

}  // namespace pavilion::engine
