// The library-level exports: lifecycle, logging level, version, last error.

#include "VX_Com.h"
#include "api/entry_record.h"
#include "api/exception_barrier.h"
#include "api/host_callback_scope.h"
#include "api/lifecycle.h"
#include "api/log_categories.h"
#include "api/version.h"
#include "platform/platform.h"

using pavilion::logging::LogOptions;
using pavilion::logging::LogSeverityLevel;
using pavilion::api::guarded;

extern "C" {

VX_API VX_Status VX_Initialize(void) {
  return pavilion::api::guarded([]() -> VX_Status {
    VX_ENTRY("VX_Initialize");
    // Starting afresh destroys every transceiver, the caller's among them.
    if (pavilion::api::insideHostCallback()) return pavilion::api::refuseInsideCallback("VX_Initialize");
    pavilion::api::initializeLibrary();
    return VX_OK;
  });
}

VX_API VX_Status VX_Shutdown(void) {
  return pavilion::api::guarded([]() -> VX_Status {
    VX_ENTRY("VX_Shutdown");
    // Tested before any teardown starts, so a refused call leaves the registries and the resource
    // manager as they were.
    if (pavilion::api::insideHostCallback()) return pavilion::api::refuseInsideCallback("VX_Shutdown");
    pavilion::api::shutdownLibrary();
    return VX_OK;
  });
}

// No level is rejected: values other than 1 and 2 switch the sinks off and still return VX_OK.
VX_API VX_Status VX_SetLoggingLevel(int level) {
  return pavilion::api::guarded([level] {
    VX_ENTRY("VX_SetLoggingLevel");
    // The options go in before the log core is enabled, so the version and system records below
    // already meet the new sinks.
    pavilion::logging::applyLogOptions(pavilion::api::logOptionsForLevel(level));
    pavilion::logging::enableLogCore();
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << "Version : " << pavilion::api::kVersionString;
    PAV_LOG_TO(pavilion::api::kLibraryLog, Info) << pavilion::platform::osVersionLine();
    return VX_OK;
  });
}

VX_API int VX_GetVersionNumber(void) { return pavilion::api::kVersionNumber; }

VX_API const char* VX_GetVersionString(void) { return pavilion::api::kVersionString; }

// Does not go through guarded(). A successful export does not clear the text, so read it only
// after VX_ERR_EXCEPTION, and copy it before another failing call replaces it.
VX_API const char* VX_GetExceptionText(void) { return pavilion::api::lastExceptionText(); }

}  // extern "C"
