#pragma once
// The engine's log categories.

#include "logging/log_category.h"

namespace pavilion::engine {

inline constexpr logging::LogCategory kEngineLog{"[DERIR::Engine] : "};
inline constexpr logging::LogCategory kSourceLog{"[DERIR::Source] : "};

}  // namespace pavilion::engine
