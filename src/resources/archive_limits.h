#pragma once
// How much a resource archive may unpack to. Archives come from outside (a
// host's character, a peer's decoding configuration, a file): a few hundred
// kilobytes of DEFLATE data can unpack to gigabytes, so every entry's size
// and the sum over the archive are bounded, checked on the sizes the archive
// declares before anything is inflated and on the bytes actually inflated.
//
// The shipped demo character's largest entry is its motion network (about
// 0.5 MiB); its voice archive unpacks to about 0.6 MiB and its rig to 16 KiB.
// Recorded events (vx-engine) keep their audio in one entry per sequence:
// 256 MiB is over an hour of 16 kHz float audio, the bound entries always
// had. XML documents cost most per byte (parsing, then building), so they
// have a bound of their own, a thousand times the demo's largest.

#include <cstdint>

namespace pavilion::resources {

struct ArchiveLimits {
  std::uint64_t entryBytes;     // one entry, unpacked
  std::uint64_t documentBytes;  // one entry read as an XML document (parsing costs more per byte)
  std::uint64_t totalBytes;     // all entries of the archive together, unpacked
};

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// Archives a host hands over, event recordings, archives vx-pack unpacks.
inline constexpr ArchiveLimits kArchiveLimits{256 * kMiB, 16 * kMiB, 1024 * kMiB};

// The rig archive inside a decoding configuration, which another host or a
// peer sends: one control rig (XML). 8 MiB is 500 times the demo rig.
inline constexpr ArchiveLimits kShippedRigLimits{8 * kMiB, 8 * kMiB, 8 * kMiB};

// The most one entry may unpack to; also the budget of readers that take
// resource text from files.
inline constexpr std::uint64_t kMaxArchiveEntrySize = kArchiveLimits.entryBytes;

}  // namespace pavilion::resources
