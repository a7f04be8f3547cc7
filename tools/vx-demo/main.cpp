// Loads the library through its C interface, as a host would, and shows
// what it answers.

#include <cstdio>

#include "VX_Com.h"

int main() {
  std::printf("VX_Com version %s (%d)\n", VX_GetVersionString(), VX_GetVersionNumber());
  if (VX_SetLoggingLevel(2) != VX_OK || VX_Initialize() != VX_OK) {
    std::fprintf(stderr, "vx-demo: %s\n", VX_GetExceptionText());
    return 1;
  }
  VX_Shutdown();
  return 0;
}
