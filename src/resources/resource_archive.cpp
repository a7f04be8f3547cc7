/*
 * Reads a ZIP archive through libzip and builds a new one in memory. The reader handle works over
 * caller memory, kept bytes or a file, the writer handle over a growing buffer. New entries reach
 * the writer through addEntry, called directly or from close and saveXml. Saving runs mergeInput,
 * which adds the input entries that were not replaced, and then finalise, which turns the writer's
 * buffer into one block. Merged entries still refer to the reader, so it has to stay open until
 * finalise is done. Reads go to the reader alone: a new entry can be read back after saveTo, not
 * before.
 */
#include "resources/resource_archive.h"

#include <tinyxml2.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <mutex>
#include <fstream>

#include "logging/log.h"
#include "resources/attribute_scrambler.h"
#include "resources/name_pattern.h"
#include "resources/xml_file_format.h"

namespace pavilion::resources {
namespace {

std::atomic<bool> scrambledXmlRequired{false};

// libzip reads the time zone (tzset) while it opens an archive; the C
// library guards that with a lock of its own that ThreadSanitizer cannot
// see. Archives are opened under this lock, so that opening archives on
// several threads at once is visibly safe.
std::mutex& openingLock() {
  static std::mutex lock;
  return lock;
}

// An archive without entries: only the end-of-central-directory record.
const std::string kEmptyArchive = std::string("PK\x05\x06", 4) + std::string(18, '\0');

// 1980-01-01 in MS-DOS date form (day 1, month 1, year 0 from 1980).
constexpr zip_uint16_t kFixedDosDate = (1u << 5) | 1u;

// Entries are inflated in steps of this many bytes.
constexpr std::uint64_t kReadStep = 1 << 20;

// Sizes are compared first, so strncasecmp never runs past either string: "Door.XML" equals
// "door.xml", while "door.xml" and "door.xml2" already differ by size.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

void setRequireScrambledXml(bool required) { scrambledXmlRequired = required; }
bool requireScrambledXml() { return scrambledXmlRequired; }

// Owns one libzip archive and, for the writer, an extra reference to its source. The destructor
// discards the archive, so changes not yet passed to zip_close are dropped. After a successful
// zip_close the pointer must be null, because libzip has freed the archive by then.
struct ResourceArchive::ZipHandle {
  zip_t* zip = nullptr;
  zip_source_t* keptSource = nullptr;  // the writer's in-memory output
  ~ZipHandle() {
    if (zip != nullptr) zip_discard(zip);
    if (keptSource != nullptr) zip_source_free(keptSource);
  }
};

ResourceArchive::ResourceArchive() { openWriter(); }

// openReader has to return before openWriter starts: both take openingLock, and one thread cannot
// lock a std::mutex twice. If no reader results, the object can still be written to.
ResourceArchive::ResourceArchive(const void* data, std::size_t size, const ArchiveLimits& limits) : limits_(limits) {
  openReader(data, size);
  openWriter();
}

ResourceArchive::ResourceArchive(std::vector<std::uint8_t> bytes, const ArchiveLimits& limits)
    : ownedBytes_(std::move(bytes)), limits_(limits) {
  openReader(ownedBytes_.data(), ownedBytes_.size());
  openWriter();
}

ResourceArchive::ResourceArchive(const std::string& path, const ArchiveLimits& limits)
    : ResourceGroup(path), limits_(limits) {
  {
    // The block releases the lock before openWriter takes it again. A file that cannot be opened
    // leaves reader_ null, which readerOpen() shows; the constructor itself reports nothing.
    std::lock_guard opening(openingLock());
    int error = 0;
    if (zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error)) {
      reader_ = std::make_unique<ZipHandle>();
      reader_->zip = zip;
    }
  }
  measureReader();
  openWriter();
}

// Streams still open for writing are dropped here without becoming entries; close() has to be
// called first to keep them.
ResourceArchive::~ResourceArchive() {
  // The output may hold entries copied from the input: it goes first.
  inputs_.clear();
  outputs_.clear();
  closeWriter();
  closeReader();
}

void ResourceArchive::openReader(const void* data, std::size_t size) {
  std::lock_guard opening(openingLock());
  if (data == nullptr || size == 0) return;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 after the size tells libzip not to free the data, which belongs to the caller or to
  // ownedBytes_. If the open succeeds, the archive takes over the source; if it fails, the source
  // is still ours to free.
  zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
  if (source != nullptr) {
    if (zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error)) {
      reader_ = std::make_unique<ZipHandle>();
      reader_->zip = zip;
    } else {
      zip_source_free(source);
    }
  }
  zip_error_fini(&error);
  measureReader();
}

// Must run again whenever reader_ changes, since extractWithin and limitViolation rely on the
// total. Without a reader the total is 0.
void ResourceArchive::measureReader() {
  declaredTotal_ = 0;
  if (!reader_) return;
  const zip_int64_t count = zip_get_num_entries(reader_->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(reader_->zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
      continue;  // an entry without a size cannot be extracted either
    }
    // Adds no more than what still fits. With room for 10 and an entry of 25, 10 is added and the
    // total stays at the maximum; a plain sum would wrap round to 14 and pass the limit.
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - declaredTotal_;
    declaredTotal_ += std::min<std::uint64_t>(stat.size, room);
  }
}

// Uses the declared sizes only and inflates nothing. The total is tested before single entries,
// and a size equal to its limit passes. The smaller limit for XML documents plays no part here;
// loadXml applies it.
std::string ResourceArchive::limitViolation() const {
  if (!reader_) return {};
  if (declaredTotal_ > limits_.totalBytes) {
    return "the archive's entries unpack to " + std::to_string(declaredTotal_) + " bytes together (the limit is " +
           std::to_string(limits_.totalBytes) + " bytes)";
  }
  const zip_int64_t count = zip_get_num_entries(reader_->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(reader_->zip, static_cast<zip_uint64_t>(i), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0 && (stat.valid & ZIP_STAT_NAME) != 0 && stat.size > limits_.entryBytes) {
      return "entry " + std::string(stat.name) + " is too large (" + std::to_string(stat.size) +
             " bytes; the limit is " + std::to_string(limits_.entryBytes) + " bytes for one entry)";
    }
  }
  return {};
}

void ResourceArchive::openWriter() {
  std::lock_guard opening(openingLock());
  zip_error_t error;
  zip_error_init(&error);
  // The buffer source grows as entries are written.
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return;
  }
  // A second reference, because the archive gives up its own when it is closed or discarded, and
  // finalise reads the finished bytes from the source after that. If opening fails, both
  // references are still ours, hence the two frees below.
  zip_source_keep(source);
  if (zip_t* zip = zip_open_from_source(source, ZIP_TRUNCATE, &error)) {
    writer_ = std::make_unique<ZipHandle>();
    writer_->zip = zip;
    writer_->keptSource = source;
  } else {
    zip_source_free(source);
    zip_source_free(source);
  }
  zip_error_fini(&error);
}

void ResourceArchive::closeReader() {
  // The reader goes before the bytes, which it reads in place.
  reader_.reset();
  ownedBytes_.clear();
  ownedBytes_.shrink_to_fit();
}

void ResourceArchive::closeWriter() { writer_.reset(); }

// Looks at the input only; false without a reader, even for names already written to the output.
bool ResourceArchive::contains(const std::string& name) const {
  return reader_ && zip_name_locate(reader_->zip, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::vector<std::string> ResourceArchive::names() const {
  std::vector<std::string> result;
  if (!reader_) return result;
  zip_int64_t count = zip_get_num_entries(reader_->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(reader_->zip, static_cast<zip_uint64_t>(i), 0);
    if (name != nullptr) result.emplace_back(name);
  }
  return result;
}

ResourcePath ResourceArchive::find(const std::string& pattern) {
  // Found paths share the archive; one not owned by a shared pointer has
  // nothing to share and finds nothing.
  std::shared_ptr<ResourceArchive> self = weak_from_this().lock();
  if (!reader_ || !self) return {};
  // The names come in archive order, so the first match in that order wins. The returned path
  // holds a shared pointer and keeps the archive alive.
  for (const std::string& name : names()) {
    if (name.size() > kMaxEntryNameLength) {
      PAV_LOG(Warning) << "ResourceArchive: skipping an entry whose name has " << name.size()
                       << " bytes (the limit is " << kMaxEntryNameLength
                       << "), beginning: " << name.substr(0, 64);
      continue;
    }
    if (matchesNamePattern(pattern, name)) return ResourcePath(name, self);
  }
  return {};
}

FileStatus ResourceArchive::extract(const std::string& name, std::string& bytes) const {
  return extractWithin(name, bytes, limits_.entryBytes, "one entry");
}

// Checks everything the archive declares before inflating, then compares what came out with the
// declared size. The limit applies to this entry; the archive's total is tested as well, so one
// oversized archive refuses all its entries. On failure the caller's bytes are left as they were.
FileStatus ResourceArchive::extractWithin(const std::string& name, std::string& bytes, std::uint64_t limit,
                                          const char* limitName) const {
  if (!reader_) return StatusReadFailed;
  // An entry of exactly that name first, then one that differs in case.
  zip_int64_t index = zip_name_locate(reader_->zip, name.c_str(), 0);
  if (index < 0) index = zip_name_locate(reader_->zip, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return StatusReadFailed;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(reader_->zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0) {
    return StatusReadFailed;
  }
  // The declared sizes, before anything is inflated.
  if (stat.size > limit) {
    PAV_LOG(Error) << "ResourceArchive: entry " << name << " is too large (" << stat.size << " bytes; the limit is "
                   << limit << " bytes for " << limitName << ")";
    return StatusReadFailed;
  }
  if (declaredTotal_ > limits_.totalBytes) {
    PAV_LOG(Error) << "ResourceArchive: entry " << name << " not read: the archive is too large, its entries unpack to "
                   << declaredTotal_ << " bytes together (the limit is " << limits_.totalBytes << " bytes)";
    return StatusReadFailed;
  }
  zip_file_t* file = zip_fopen_index(reader_->zip, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) {
    PAV_LOG(Error) << "ResourceArchive: cannot extract " << name << ": " << zip_strerror(reader_->zip);
    return StatusReadFailed;
  }
  // The bytes inflated, in steps, never more than one beyond the declared
  // size: that byte tells an entry that declares less than it holds. The
  // read that finds the end verifies the checksum.
  std::string data;
  // For a declared 1,500,000 bytes this is 1,500,001. The first step asks for 1,048,576 and the
  // second for 451,425; if that one yields 451,424, a last step of 1 byte returns 0 and ends the
  // loop. An empty entry still gets one read.
  const std::uint64_t most = stat.size + 1;
  bool failed = false;
  while (data.size() < most) {
    const std::size_t at = data.size();
    const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(kReadStep, most - at));
    data.resize(at + step);
    const zip_int64_t got = zip_fread(file, data.data() + at, step);
    // Cuts the buffer back to what was really read, as zip_fread may return less than asked. An
    // error, reported as -1, counts as 0 bytes here.
    data.resize(at + static_cast<std::size_t>(std::max<zip_int64_t>(got, 0)));
    if (got < 0) failed = true;
    if (got <= 0) break;
  }
  // Logged before zip_fclose, since the error text belongs to the open file.
  if (failed || data.size() < stat.size) {
    PAV_LOG(Error) << "ResourceArchive: cannot extract " << name << ": " << zip_file_strerror(file);
  } else if (data.size() > stat.size) {
    PAV_LOG(Error) << "ResourceArchive: cannot extract " << name << ": it inflates to more than the " << stat.size
                   << " bytes it declares";
  }
  zip_fclose(file);
  if (failed || data.size() != stat.size) return StatusReadFailed;
  bytes = std::move(data);
  return StatusOk;
}

// Closing first turns an output still pending under this name into an entry and drops an old input
// stream. StatusNotOpen means that the mode is unknown or its side of the archive is missing;
// StatusReadFailed comes from extract.
FileStatus ResourceArchive::open(const std::string& name, int mode) {
  close(name);
  if (mode == kOpenRead && reader_) {
    std::string bytes;
    if (extract(name, bytes) != StatusOk) return StatusReadFailed;
    inputs_[name] = std::make_shared<std::istringstream>(std::move(bytes));
    return StatusOk;
  }
  if (mode == kOpenWrite && writer_) {
    outputs_[name] = std::make_shared<std::ostringstream>();
    return StatusOk;
  }
  return StatusNotOpen;
}

// A name that was never opened gives StatusOk. The output stream is erased even when addEntry
// fails, so its text cannot be submitted a second time.
FileStatus ResourceArchive::close(const std::string& name) {
  FileStatus status = StatusOk;
  if (auto it = outputs_.find(name); it != outputs_.end()) {
    status = addEntry(name, it->second->str());
    outputs_.erase(it);
  }
  inputs_.erase(name);
  return status;
}

// The shared pointer keeps the stream usable after close(); null when the name is not open for
// reading.
std::shared_ptr<std::istream> ResourceArchive::inputStream(const std::string& name) const {
  auto it = inputs_.find(name);
  return it == inputs_.end() ? nullptr : it->second;
}

// Text written through a kept pointer after close() no longer reaches the archive, because close()
// has already taken its copy.
std::shared_ptr<std::ostream> ResourceArchive::outputStream(const std::string& name) const {
  auto it = outputs_.find(name);
  return it == outputs_.end() ? nullptr : it->second;
}

// The data is read when the archive is finalised, long after the caller's string may be gone,
// hence the copy. It comes from malloc because libzip releases it with free. Ownership moves in
// steps: ours until the source exists, the source's after that, and the archive's once
// zip_file_add succeeds.
FileStatus ResourceArchive::addEntry(const std::string& name, const std::string& bytes) {
  if (!writer_) return StatusWriteFailed;
  // The source owns a copy of the bytes until the archive is finalised.
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    if (copy == nullptr) return StatusWriteFailed;
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  zip_error_t error;
  zip_error_init(&error);
  // An empty entry passes a null pointer, size 0 and no request to free.
  zip_source_t* source =
      zip_source_buffer_create(copy, bytes.size(), copy != nullptr ? 1 : 0, &error);
  zip_error_fini(&error);
  if (source == nullptr) {
    std::free(copy);
    return StatusWriteFailed;
  }
  const zip_int64_t index = zip_file_add(writer_->zip, name.c_str(), source, ZIP_FL_OVERWRITE);
  if (index < 0) {
    PAV_LOG(Error) << "ResourceArchive: cannot add " << name << ": " << zip_strerror(writer_->zip);
    // Frees the copy along with the source.
    zip_source_free(source);
    return StatusWriteFailed;
  }
  if (fixedEntryTime_) zip_file_set_dostime(writer_->zip, static_cast<zip_uint64_t>(index), 0, kFixedDosDate, 0);
  if (storedEntries_) zip_set_file_compression(writer_->zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  // mergeInput leaves out input entries with this name, so the new content takes their place.
  written_.insert(name);
  return StatusOk;
}

// The smaller of the two limits counts: with 64 bytes for documents and 100 for entries, a
// document of 80 is refused. The result of Parse is not looked at; requireRoot decides whether
// loading goes on. The scrambling test has to see the document as stored, so it runs before
// checkVersionAndUnscramble.
FileStatus ResourceArchive::loadXml(const std::string& name, tinyxml2::XMLDocument& document,
                                    std::uint32_t minimumVersion) const {
  std::string text;
  if (extractWithin(name, text, std::min(limits_.documentBytes, limits_.entryBytes), "an XML document") != StatusOk)
    return StatusReadFailed;
  document.Parse(text.c_str(), text.size());
  if (FileStatus status = requireRoot(document, name); status != StatusOk) return status;
  if (requireScrambledXml() && !isScrambled(document)) {
    PAV_LOG(Error) << "Old XML format not allowed";
    return StatusReadFailed;
  }
  return checkVersionAndUnscramble(document, name, minimumVersion);
}

// Works on the caller's document itself, not on a copy, so the scrambling and the version stamp
// remain in it afterwards.
FileStatus ResourceArchive::saveXml(const std::string& name, tinyxml2::XMLDocument& document) {
  if (!writer_) return StatusWriteFailed;
  if (scrambleOnSave_) scrambleDocument(document);
  stampVersion(document);
  std::string text = printXml(document);
  if (text.empty()) return StatusWriteFailed;
  return addEntry(name, text);
}

// With only one side open there is nothing to copy, and the result is still true; callers test
// writer_ themselves. False means that an entry could not be taken over.
bool ResourceArchive::mergeInput() {
  if (reader_ && writer_) {
    PAV_LOG(Debug) << "ResourceArchive: merging input into output";
    zip_int64_t count = zip_get_num_entries(reader_->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      auto index = static_cast<zip_uint64_t>(i);
      const char* name = zip_get_name(reader_->zip, index, 0);
      if (name == nullptr) return false;
      bool replaced = false;
      // Letter case is ignored, so a written "Door.xml" replaces an input "door.xml" instead of
      // standing beside it.
      for (const std::string& w : written_) replaced = replaced || equalIgnoringCase(w, name);
      if (replaced) continue;
      // Takes the compressed data as it is, without inflating and deflating again. The source only
      // refers to the reader, and the bytes are fetched during zip_close.
      zip_source_t* source =
          zip_source_zip(writer_->zip, reader_->zip, index, ZIP_FL_COMPRESSED, 0, -1);
      if (source == nullptr) return false;
      // Flags of 0 refuse a name the output already holds instead of overwriting it.
      if (zip_file_add(writer_->zip, name, source, 0) < 0) {
        PAV_LOG(Error) << "ResourceArchive: cannot copy " << name << ": "
                       << zip_strerror(writer_->zip);
        zip_source_free(source);
        return false;
      }
    }
  }
  written_.clear();
  return true;
}

// Needs an open writer and leaves none, whether it succeeds or not. On success the block holds the
// complete archive, independent of reader and writer.
bool ResourceArchive::finalise(std::string& block) {
  zip_source_t* source = writer_->keptSource;
  // This call does the real writing, including the reads from merged input entries. If it fails,
  // the archive still exists and closeWriter discards it.
  if (zip_close(writer_->zip) != 0) {
    PAV_LOG(Error) << "ResourceArchive: cannot finish the archive: " << zip_strerror(writer_->zip);
    closeWriter();
    return false;
  }
  writer_->zip = nullptr;
  zip_stat_t stat;
  zip_stat_init(&stat);
  bool ok = true;
  if (zip_source_stat(source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size == 0) {
    block = kEmptyArchive;  // an archive without entries leaves the buffer empty
  } else if (zip_source_open(source) != 0) {
    ok = false;
  } else {
    block.assign(static_cast<std::size_t>(stat.size), '\0');
    ok = zip_source_read(source, block.data(), stat.size) == static_cast<zip_int64_t>(stat.size);
    zip_source_close(source);
  }
  closeWriter();
  return ok;
}

// The vector changes only on success. The reader stays open, so entries can still be read, but a
// second call finds no writer and does nothing.
void ResourceArchive::bufferTo(std::vector<std::uint8_t>& bytes) {
  if (!mergeInput() || !writer_) return;
  PAV_LOG(Debug) << "ResourceArchive: ready to buffer archive ";
  std::string block;
  if (!finalise(block)) return;
  bytes.assign(block.begin(), block.end());
  PAV_LOG(Debug) << "ResourceArchive: finalized buffering archive ";
}

// Entries still open for writing are not included; they count once close() has added them. The new
// name is set only after the file has been written.
FileStatus ResourceArchive::saveTo(const std::string& path) {
  const std::string target = path.empty() ? name() : path;
  if (!mergeInput()) return StatusWriteFailed;
  if (!writer_) return StatusWriteFailed;
  PAV_LOG(Debug) << "ResourceArchive: ready to save to " << target;
  std::string block;
  if (!finalise(block)) return StatusWriteFailed;
  PAV_LOG(Debug) << "ResourceArchive: finalized archive " << target;
  // The target may be the very file the reader has open, so the reader is closed before the file
  // is truncated. This must not happen before finalise, which still reads from it; from here on
  // the block holds everything.
  inputs_.clear();
  closeReader();

  std::ofstream out;
  if (!target.empty()) out.open(target, std::ios::binary | std::ios::trunc);
  if (!out.is_open()) {
    PAV_LOG(Error) << "ResourceArchive: Failed to initialize output file " << target;
    return StatusWriteFailed;
  }
  PAV_LOG(Debug) << "ResourceArchive: saving to " << target;
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  // Closing flushes the last bytes, so the test after it also catches errors that show up only
  // then.
  out.close();
  if (!out) {
    PAV_LOG(Error) << "ResourceArchive: Failed to write output file " << target;
    return StatusWriteFailed;
  }

  int error = 0;
  if (zip_t* zip = zip_open(target.c_str(), ZIP_RDONLY, &error)) {
    reader_ = std::make_unique<ZipHandle>();
    reader_->zip = zip;
  }
  // The reader now stands for the new file, so the total is measured afresh, and a new empty
  // writer collects entries for the next save.
  measureReader();
  openWriter();
  setName(target);
  PAV_LOG(Debug) << "ResourceArchive: saved succesfully";
  return StatusOk;
}

}  // namespace pavilion::resources
