#pragma once
// The C interface's log category.

#include "logging/log_category.h"

namespace pavilion::api {

inline constexpr logging::LogCategory kLibraryLog{"[DERIR] : "};

}  // namespace pavilion::api
