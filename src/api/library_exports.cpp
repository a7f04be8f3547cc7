// The library-level exports: lifecycle, logging level, version, last error.

#include "VX_Com.h"
#include "api/entry_record.h"
#include "api/exception_barrier.h"
#include "api/lifecycle.h"
#include "api/version.h"
#include "logging/log.h"
#include "platform/platform.h"

using pavilion::LogOptions;
using pavilion::LogSeverityLevel;
using pavilion::api::guarded;

extern "C" {

VX_API VX_Status VX_Initialize(void) {
  return guarded([] {
    VX_ENTRY("VX_Initialize");
    pavilion::api::initializeLibrary();
    return VX_OK;
  });
}

VX_API VX_Status VX_Shutdown(void) {
  return guarded([] {
    VX_ENTRY("VX_Shutdown");
    pavilion::api::shutdownLibrary();
    return VX_OK;
  });
}

VX_API VX_Status VX_SetLoggingLevel(int level) {
  return guarded([level] {
    VX_ENTRY("VX_SetLoggingLevel");
    pavilion::applyLogOptions(pavilion::api::logOptionsForLevel(level));
    pavilion::enableLogCore();
    PAV_LOG(Info) << "[DERIR] : Version : " << pavilion::api::kVersionString;
    PAV_LOG(Info) << "[DERIR] : " << pavilion::platform::osVersionLine();
    return VX_OK;
  });
}

VX_API int VX_GetVersionNumber(void) { return pavilion::api::kVersionNumber; }

VX_API const char* VX_GetVersionString(void) { return pavilion::api::kVersionString; }

VX_API const char* VX_GetExceptionText(void) { return pavilion::api::lastExceptionText(); }

}  // extern "C"
