// Resource archives as a host hands them over: the bytes opened as a ZIP
// archive, every entry listed, extracted, parsed as XML and unscrambled as
// the packing tool does, and the type searches the manager makes.

#include <tinyxml2.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "entries/fuzz_entry.h"
#include "resources/archive_packer.h"
#include "resources/resource_archive.h"

namespace pavilion::fuzz {

namespace {

// Entries looked at per archive; a hostile archive may list many.
constexpr std::size_t kEntriesLooked = 32;

void readEntry(const resources::ResourceArchive& archive, const std::string& name) {
  std::string bytes;
  if (archive.extract(name, bytes) != resources::StatusOk) return;
  tinyxml2::XMLDocument document;
  (void)archive.loadXml(name, document, 0);
  try {
    (void)resources::unpackEntryBytes(bytes);
  } catch (const resources::ArchiveError&) {
    // A damaged scrambled value: refused with a reason.
  }
}

}  // namespace

void fuzzArchive(Bytes data) {
  prepareFuzzing();
  auto archive = std::make_shared<resources::ResourceArchive>(std::vector<std::uint8_t>(data.begin(), data.end()));
  if (!archive->readerOpen()) return;
  const std::vector<std::string> names = archive->names();
  for (std::size_t i = 0; i < names.size() && i < kEntriesLooked; ++i) readEntry(*archive, names[i]);
  for (const char* pattern : {"*.ctr", "*.engine", "*.lstm_msynth.nnet", "*"}) (void)archive->find(pattern);
}

}  // namespace pavilion::fuzz
