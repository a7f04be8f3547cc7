// The unpacked size of a decoding configuration: the input chooses how large
// the shipped rig document is (padded with a comment), which filler entries
// sit beside it and which sizes the archive's central directory declares
// (true, understated or overstated). Built into a configuration of the
// fuzzing sender and connected: a configuration is accepted only when its
// rig declares its true size and the archive stays within the shipped rig's
// limits; anything else aborts, as a crash the fuzzer reports.
//
// Input (fuzz_input.h): u16 rig size in 256-byte units, one byte of rig size
// lie (signed, in 64 KiB units; 0 for the truth), one byte of filler count
// (mod 4), then per filler a u16 size in 256-byte units, a fill byte and a
// lie byte like the rig's.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "entries/fuzz_entry.h"
#include "entries/fuzz_input.h"
#include "entries/packet_framing.h"
#include "entries/receiving_transceiver.h"
#include "entries/rig_archive_input.h"
#include "resources/archive_limits.h"
#include "resources/resource_archive.h"
#include "support/zip_declared_sizes.h"
#include "transport/transceiver.h"

namespace pavilion::fuzz {

namespace {

transport::Transceiver& receiver() {
  static transport::Transceiver* const transceiver = newReceivingTransceiver();
  return *transceiver;
}

const std::string& playerConfiguration() {
  static const std::string configuration = test::TestSender(fuzzSenderSpec()).configuration();
  return configuration;
}

std::uint64_t lied(std::uint64_t size, std::int8_t lie) {
  const std::int64_t changed = static_cast<std::int64_t>(size) + std::int64_t{lie} * kRigArchiveLieUnit;
  return static_cast<std::uint64_t>(std::clamp<std::int64_t>(changed, 0, 0xffffffffLL));
}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "rig archive entry: %s\n", what);
  std::abort();
}

}  // namespace

void fuzzRigArchive(Bytes data) {
  prepareFuzzing();
  const RigArchiveInput input = readRigArchiveInput(data);

  resources::ResourceArchive writer;
  writer.setFixedEntryTime(true);
  std::vector<std::uint32_t> declared;
  const std::string rig = paddedRigText(input.rigUnits);
  writer.addEntry("face.ctr", rig);
  declared.push_back(static_cast<std::uint32_t>(lied(rig.size(), input.rigLie)));
  for (std::size_t i = 0; i < input.fillers.size(); ++i) {
    const RigArchiveInput::Filler& filler = input.fillers[i];
    const std::size_t size = std::size_t{filler.units} * kRigArchiveSizeUnit;
    writer.addEntry("filler" + std::to_string(i) + ".bin", std::string(size, static_cast<char>(filler.fill)));
    declared.push_back(static_cast<std::uint32_t>(lied(size, filler.lie)));
  }
  std::vector<std::uint8_t> archive;
  writer.bufferTo(archive);
  test::declareEntrySizes(archive, declared);

  Serializer::ControlRig message;
  message.add_data(std::string(archive.begin(), archive.end()));
  const std::string configuration =
      transport::joinDecodingConfiguration(message.SerializeAsString(), playerConfiguration());

  transport::Transceiver& transceiver = receiver();
  if (transceiver.ConnectUser(1, configuration) != transport::Transceiver::Ok) return;
  transceiver.DisconnectUser(1);

  const resources::ArchiveLimits& limits = resources::kShippedRigLimits;
  std::uint64_t total = 0;
  for (std::uint32_t size : declared) total += size;
  if (declared.front() != rig.size()) broken("accepted a rig that does not declare its true size");
  if (rig.size() > std::min(limits.documentBytes, limits.entryBytes)) broken("accepted a rig beyond the limit");
  if (total > limits.totalBytes) broken("accepted an archive beyond the total limit");
}

}  // namespace pavilion::fuzz
