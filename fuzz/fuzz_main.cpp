// A libFuzzer program around one entry point, named at compile time by
// PAVILION_FUZZ_ENTRY.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "entries/fuzz_entry.h"

namespace {

const pavilion::fuzz::FuzzEntry& entry() {
  static const pavilion::fuzz::FuzzEntry* const found = pavilion::fuzz::findFuzzEntry(PAVILION_FUZZ_ENTRY);
  if (found == nullptr) {
    std::fprintf(stderr, "no fuzzing entry point named %s\n", PAVILION_FUZZ_ENTRY);
    std::abort();
  }
  return *found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pavilion::fuzz::prepareFuzzing();
  (void)entry();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  entry().run({data, size});
  return 0;
}
