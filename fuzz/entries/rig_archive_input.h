#pragma once
// The input of the rig archive entry (rig_archive_entry.cpp) taken apart,
// and the padded rig text it ships; the seed writer builds its seeds with
// the same layout.

#include <cstdint>
#include <string>
#include <vector>

#include "entries/fuzz_input.h"
#include "support/face_rig.h"

namespace pavilion::fuzz {

// Sizes are chosen in steps of this many bytes (a u16 reaches 16 MiB, twice
// the shipped rig's limit), lies in steps of kRigArchiveLieUnit.
inline constexpr std::size_t kRigArchiveSizeUnit = 256;
inline constexpr std::int64_t kRigArchiveLieUnit = 64 * 1024;
inline constexpr std::size_t kMostRigArchiveFillers = 3;

struct RigArchiveInput {
  struct Filler {
    std::uint16_t units = 0;
    std::uint8_t fill = 0;
    std::int8_t lie = 0;
  };
  std::uint16_t rigUnits = 0;
  std::int8_t rigLie = 0;
  std::vector<Filler> fillers;
};

inline RigArchiveInput readRigArchiveInput(Bytes data) {
  FuzzInput in(data);
  RigArchiveInput input;
  input.rigUnits = in.u16();
  input.rigLie = static_cast<std::int8_t>(in.byte());
  const std::size_t count = in.byte() % (kMostRigArchiveFillers + 1);
  for (std::size_t i = 0; i < count; ++i) {
    RigArchiveInput::Filler filler;
    filler.units = in.u16();
    filler.fill = in.byte();
    filler.lie = static_cast<std::int8_t>(in.byte());
    input.fillers.push_back(filler);
  }
  return input;
}

inline std::string encodeRigArchiveInput(const RigArchiveInput& input) {
  std::string bytes;
  const auto u16 = [&](std::uint16_t value) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>(value >> 8);
  };
  u16(input.rigUnits);
  bytes += static_cast<char>(input.rigLie);
  bytes += static_cast<char>(input.fillers.size());
  for (const RigArchiveInput::Filler& filler : input.fillers) {
    u16(filler.units);
    bytes += static_cast<char>(filler.fill);
    bytes += static_cast<char>(filler.lie);
  }
  return bytes;
}

// The fuzzing sender's rig (muscles m0 … m3), followed by a comment that
// makes it `units` × kRigArchiveSizeUnit bytes when that is longer.
inline std::string paddedRigText(std::uint16_t units) {
  std::string rig = test::faceRigXml(test::numberedNames("m", 4), 1);
  const std::size_t size = std::size_t{units} * kRigArchiveSizeUnit;
  const std::size_t frame = 8;  // "<!--" and "-->\n"
  if (size > rig.size() + frame) rig += "<!--" + std::string(size - rig.size() - frame, 'x') + "-->\n";
  return rig;
}

}  // namespace pavilion::fuzz
