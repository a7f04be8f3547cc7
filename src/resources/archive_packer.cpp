/*
 * Packs a folder into a ZIP archive and unpacks it again, scrambling the attributes of XML entries
 * on the way in and restoring them on the way out. packFolder reads the files into a map,
 * packEntries converts and adds each one, and the finished bytes are written last. unpackArchive
 * checks the limits and all names before it extracts, restores and writes entry by entry. Entries
 * that do not parse as XML pass through byte for byte. Failures detected here are thrown as
 * ArchiveError.
 */
#include "resources/archive_packer.h"

#include <tinyxml2.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "resources/attribute_scrambler.h"
#include "resources/file_status.h"
#include "resources/resource_archive.h"
#include "resources/xml_attributes.h"
#include "resources/xml_file_format.h"

namespace pavilion::resources {
namespace fs = std::filesystem;
namespace {

// A document with a root element, or nothing.
std::unique_ptr<tinyxml2::XMLDocument> parseXml(const std::string& bytes) {
  std::size_t first = bytes.find_first_not_of(" \t\r\n");
  bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  // Spares the parser most binary entries: unless a UTF-8 byte order mark leads, the first
  // non-blank byte must be '<'.
  if (!bom && (first == std::string::npos || bytes[first] != '<')) return nullptr;
  auto document = std::make_unique<tinyxml2::XMLDocument>();
  if (document->Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS ||
      document->RootElement() == nullptr) {
    return nullptr;
  }
  return document;
}

std::string readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ArchiveError("cannot read " + file.string());
  // The extra parentheses keep this from being parsed as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ArchiveError("cannot read " + file.string());
  return bytes;
}

void writeWholeFile(const fs::path& file, const void* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Closing flushes, so the check below also sees late write errors such as a full disk, as well
  // as a failed open.
  out.close();
  if (!out) throw ArchiveError("cannot write " + file.string());
}

std::shared_ptr<ResourceArchive> openArchive(const fs::path& archive, const ArchiveLimits& limits = kArchiveLimits) {
  std::error_code ec;
  if (!fs::is_regular_file(archive, ec)) throw ArchiveError(archive.string() + ": no such file");
  auto opened = std::make_shared<ResourceArchive>(archive.string(), limits);
  if (!opened->readerOpen())
    throw ArchiveError(archive.string() + " is not a readable ZIP archive");
  return opened;
}

// Whether the path, with symbolic links resolved as far as they exist, lies
// inside the folder.
bool isInside(const fs::path& path, const fs::path& folder) {
  // Resolving links catches a symbolic link inside the folder that leads out of it, which the text
  // of the path would not show.
  fs::path resolved = fs::weakly_canonical(path);
  fs::path base = fs::weakly_canonical(folder);
  // Compares whole path components, so /out contains /out/a but not /outer. The folder itself
  // counts as inside.
  auto [end, ignored] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
  return end == base.end();
}

}  // namespace

std::string packEntryBytes(const std::string& bytes) {
  std::unique_ptr<tinyxml2::XMLDocument> document = parseXml(bytes);
  // An entry already scrambled is passed on as it is, so it is not scrambled twice.
  if (!document || isScrambled(*document)) return bytes;
  tinyxml2::XMLElement* root = document->RootElement();
  const char* existing = root->Attribute("pavilion_version");
  // Copied before scrambling and set again afterwards, so the version ends up in plain text. A
  // version already in the document wins over the current one.
  std::string version = existing != nullptr ? existing : std::to_string(kFileFormatVersion);
  scrambleDocument(*document);
  root->SetAttribute("pavilion_version", version.c_str());
  return printXml(*document);
}

std::string unpackEntryBytes(const std::string& bytes) {
  std::unique_ptr<tinyxml2::XMLDocument> document = parseXml(bytes);
  if (!document || !isScrambled(*document)) return bytes;
  if (!unscrambleDocument(*document)) throw ArchiveError("a scrambled attribute value is damaged");
  document->RootElement()->DeleteAttribute("obf");
  // The text is printed anew from the parsed document, so its layout may differ from what was once
  // packed.
  return printXml(*document);
}

std::vector<std::uint8_t> packEntries(const std::map<std::string, std::string>& entries) {
  ResourceArchive archive;
  for (const auto& [name, bytes] : entries) {
    if (archive.addEntry(name, packEntryBytes(bytes)) != StatusOk) {
      throw ArchiveError("cannot add entry " + name);
    }
  }
  std::vector<std::uint8_t> result;
  archive.bufferTo(result);
  // An empty buffer is the sign of failure checked here, as bufferTo's result is not used.
  if (result.empty()) throw ArchiveError("cannot finish the archive");
  return result;
}

bool isSafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  std::size_t start = 0;
  // Walks the name component by component, with both slashes as separators on every system.
  // "a/../b" is refused, "a..b" is accepted.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

void packFolder(const fs::path& folder, const fs::path& archive) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw ArchiveError(folder.string() + " is not a folder");
  std::map<std::string, std::string> entries;
  fs::recursive_directory_iterator it(folder, ec), end;
  if (ec) throw ArchiveError("cannot read " + folder.string() + ": " + ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) throw ArchiveError("cannot read " + folder.string() + ": " + ec.message());
    // Only files become entries, so empty folders are lost.
    if (!it->is_regular_file()) continue;
    // Names are relative with forward slashes: sub/a.xml under the folder becomes "sub/a.xml".
    entries[it->path().lexically_relative(folder).generic_string()] = readWholeFile(it->path());
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop at once;
  // this check is what reports that error.
  if (ec) throw ArchiveError("cannot read " + folder.string() + ": " + ec.message());
  std::vector<std::uint8_t> bytes = packEntries(entries);
  // The archive is opened for writing only after the whole folder was read, so a new archive
  // placed inside the folder does not pack itself.
  writeWholeFile(archive, bytes.data(), bytes.size());
}

void unpackArchive(const fs::path& archive, const fs::path& folder, const ArchiveLimits& limits) {
  std::shared_ptr<ResourceArchive> opened = openArchive(archive, limits);
  std::vector<std::string> names = opened->names();
  // Comes before the folder is created, so a refused archive leaves nothing on disk.
  if (const std::string violation = opened->limitViolation(); !violation.empty())
    throw ArchiveError("refusing " + archive.string() + ": " + violation);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The result of create_directories is not consulted; what counts is that a folder exists now,
  // old or new.
  if (!fs::is_directory(folder, ec)) throw ArchiveError("cannot create folder " + folder.string());
  // All names are checked before the first write, so one bad name stops the archive before any
  // entry is written.
  for (const std::string& name : names) {
    if (!isSafeEntryName(name) || !isInside(folder / name, folder)) {
      throw ArchiveError("refusing entry " + name + ": it would be written outside " +
                         folder.string());
    }
  }
  for (const std::string& name : names) {
    fs::path target = folder / name;
    // A trailing slash marks a folder entry. back() needs a non-empty name, which the loop above
    // has ensured.
    if (name.back() == '/') {
      fs::create_directories(target, ec);
      if (ec) throw ArchiveError("cannot create folder " + target.string() + ": " + ec.message());
      continue;
    }
    std::string bytes;
    if (opened->extract(name, bytes) != StatusOk) {
      throw ArchiveError("cannot extract entry " + name + " (damaged, or inflating to more than it declares)");
    }
    std::string plain;
    try {
      plain = unpackEntryBytes(bytes);
    } catch (const ArchiveError& e) {
      // unpackEntryBytes does not know which entry it works on, so the name is added here.
      throw ArchiveError("entry " + name + ": " + e.what());
    }
    // An archive may hold a file without an entry for its folder, so the parents are created as
    // needed.
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      throw ArchiveError("cannot create folder " + target.parent_path().string() + ": " +
                         ec.message());
    // Entries are written one at a time; those written before a later failure stay on disk.
    writeWholeFile(target, plain.data(), plain.size());
  }
}

std::vector<std::string> listArchive(const fs::path& archive) {
  // Opens with the default kArchiveLimits and extracts nothing.
  return openArchive(archive)->names();
}

}  // namespace pavilion::resources
