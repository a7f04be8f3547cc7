#pragma once

namespace pavilion::catalog {

// Tells the resource manager how to build every component and filter type of
// the system. Safe to call more than once.
void registerBuiltinTypes();

}  // namespace pavilion::catalog
