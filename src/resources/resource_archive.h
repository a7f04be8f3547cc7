#pragma once
// A resource group backed by a ZIP archive: reads entries from a caller's
// memory range, a file or an owned byte buffer, and writes a new archive in
// memory that merges the input entries with the entries written to it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/archive_limits.h"
#include "resources/file_status.h"
#include "resources/resource_group.h"
#include "resources/resource_path.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace pavilion::resources {

// Entries with longer names are left out of pattern searches (a damaged or
// hostile archive); exact lookups still see them.
inline constexpr std::size_t kMaxEntryNameLength = 4096;

// Process-wide: XML entries must be scrambled to load ("Old XML format not
// allowed" otherwise). Off until library start-up turns it on.
void setRequireScrambledXml(bool required);
bool requireScrambledXml();

// Always owned through a shared pointer: the paths it finds share it.
class ResourceArchive : public ResourceGroup, public std::enable_shared_from_this<ResourceArchive> {
 public:
  // No input; an empty output archive.
  ResourceArchive();
  // Reads the caller's bytes in place; they must stay alive and unchanged
  // for as long as the archive exists. Entries are read within `limits`.
  ResourceArchive(const void* data, std::size_t size, const ArchiveLimits& limits = kArchiveLimits);
  // Reads a copy the archive keeps itself.
  explicit ResourceArchive(std::vector<std::uint8_t> bytes, const ArchiveLimits& limits = kArchiveLimits);
  // Reads the file (kept open); the group's name is the path.
  explicit ResourceArchive(const std::string& path, const ArchiveLimits& limits = kArchiveLimits);
  ~ResourceArchive() override;

  bool readerOpen() const { return reader_ != nullptr; }
  bool writerOpen() const { return writer_ != nullptr; }

  bool contains(const std::string& name) const override;
  ResourcePath find(const std::string& pattern) override;
  std::vector<std::string> names() const override;

  // kOpenRead inflates the whole entry into memory; kOpenWrite starts an
  // empty output entry that close() adds to the output archive.
  FileStatus open(const std::string& name, int mode);
  FileStatus close(const std::string& name);
  std::shared_ptr<std::istream> inputStream(const std::string& name) const;
  std::shared_ptr<std::ostream> outputStream(const std::string& name) const;

  // The entry's bytes, or StatusReadFailed (with the reason logged) when it
  // is missing, declares more than the limits allow (for the entry, or for
  // the archive's entries together), inflates to more than it declares, or
  // cannot be extracted.
  FileStatus extract(const std::string& name, std::string& bytes) const;

  const ArchiveLimits& limits() const { return limits_; }
  // Why the input archive's declared sizes break the limits (the archive's
  // total, or the first entry that is too large), or empty when they fit.
  std::string limitViolation() const;

  // Like extract, with the entry's size bounded by the limit for XML
  // documents.
  FileStatus loadXml(const std::string& name, tinyxml2::XMLDocument& document,
                     std::uint32_t minimumVersion) const;
  // Scrambles (when scrambleOnSave), stamps the version and adds the printed
  // document as an entry.
  FileStatus saveXml(const std::string& name, tinyxml2::XMLDocument& document);
  // Adds an entry to the output archive (replacing one of the same name
  // written since the last save).
  FileStatus addEntry(const std::string& name, const std::string& bytes);

  // Writes the merged archive to a file (empty path: the group's name) and
  // reopens it from there.
  FileStatus saveTo(const std::string& path = {});
  // Writes the merged archive into the vector, replacing its contents. The
  // output archive is finalised afterwards and accepts no more entries.
  void bufferTo(std::vector<std::uint8_t>& bytes);

  bool scrambleOnSave() const { return scrambleOnSave_; }
  void setScrambleOnSave(bool scramble) { scrambleOnSave_ = scramble; }
  // Entries added from now on carry the fixed time 1980-01-01 00:00 instead
  // of the current time, so that the same content always gives the same
  // bytes.
  void setFixedEntryTime(bool fixed) { fixedEntryTime_ = fixed; }
  // Entries added from now on are stored as they are instead of deflated:
  // quicker to write and read for small or already compressed entries.
  void setStoredEntries(bool stored) { storedEntries_ = stored; }

 private:
  struct ZipHandle;
  void openReader(const void* data, std::size_t size);
  // Sums the sizes the input's entries declare.
  void measureReader();
  FileStatus extractWithin(const std::string& name, std::string& bytes, std::uint64_t limit,
                           const char* limitName) const;
  void openWriter();
  void closeReader();
  void closeWriter();
  bool mergeInput();
  bool finalise(std::string& block);

  std::set<std::string> written_;
  std::unique_ptr<ZipHandle> reader_;
  std::unique_ptr<ZipHandle> writer_;
  std::map<std::string, std::shared_ptr<std::istringstream>> inputs_;
  std::map<std::string, std::shared_ptr<std::ostringstream>> outputs_;
  std::vector<std::uint8_t> ownedBytes_;
  ArchiveLimits limits_ = kArchiveLimits;
  std::uint64_t declaredTotal_ = 0;  // saturates at the largest value
  bool scrambleOnSave_ = true;
  bool fixedEntryTime_ = false;
  bool storedEntries_ = false;
};

}  // namespace pavilion::resources
