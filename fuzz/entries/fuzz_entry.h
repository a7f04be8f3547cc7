#pragma once
// The fuzzing entry points: each takes arbitrary bytes, hands them to one
// parser of outside input the way the library receives them, and returns
// normally whatever the bytes are. The libFuzzer programs (fuzz/fuzz_main.cpp)
// and the ordinary suite's regression test (tests/fuzz_regressions/) call
// the same functions, so a reproducer replays in both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace pavilion::resources {
class Component;
}  // namespace pavilion::resources

namespace pavilion::fuzz {

using Bytes = std::span<const std::uint8_t>;

struct FuzzEntry {
  const char* name;
  void (*run)(Bytes data);
};

// Every entry point, in a fixed order.
std::span<const FuzzEntry> fuzzEntries();
// The entry of that name, or null.
const FuzzEntry* findFuzzEntry(std::string_view name);

// Registers the component and filter types and installs the realtime
// resource manager; once per process, safe to call again.
void prepareFuzzing();

// The entry points (see fuzz_entries.cpp for what each reaches).
void fuzzArchive(Bytes data);
void fuzzComponent(Bytes data);
void fuzzEngine(Bytes data);
void fuzzRig(Bytes data);
void fuzzMatrix(Bytes data);
void fuzzNnet(Bytes data);
void fuzzPackets(Bytes data);
void fuzzDecodingConfiguration(Bytes data);
void fuzzRigArchive(Bytes data);
void fuzzCodec(Bytes data);
void fuzzPeer(Bytes data);

// The component the component entry builds from these bytes (null when the
// manager refuses it); throws what its constructor throws.
std::unique_ptr<resources::Component> buildFuzzedComponent(Bytes data);

}  // namespace pavilion::fuzz
