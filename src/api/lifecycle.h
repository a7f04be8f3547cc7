#pragma once

#include "logging/log_options.h"

namespace pavilion::api {

// VX_Initialize's work: fresh registries, then the resource layer.
void initializeLibrary();

// VX_Shutdown's work: standalone transceivers and server connections are
// destroyed, then the resource layer is released.
void shutdownLibrary();

// The sinks VX_SetLoggingLevel installs: 1 errors to file and standard
// error, 2 everything to both, any other level no sink at all.
logging::LogOptions logOptionsForLevel(int level);

}  // namespace pavilion::api
