#include "catalog/catalog.h"

namespace pavilion {

void registerBuiltinTypes() {
  // Component and filter types register here as their subsystems arrive.
}

}  // namespace pavilion
