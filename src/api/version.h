/*
 * Gives the version as a number and as text; neither is derived from the other, so change both
 * together.
 */
#pragma once

namespace pavilion::api {

inline constexpr int kVersionNumber = 200006;
inline constexpr const char* kVersionString = "2.0.6-alpha.26";

}  // namespace pavilion::api
