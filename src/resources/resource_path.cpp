/*
 * Splits path text into name, extension and directory, and sends file operations either to the
 * disk or to the attached archive. An attached archive takes over opening, closing, existence
 * checks, stream access and XML, with fullName() as the entry's key; without one, the directory
 * and the path's own streams count. XML from disk is checked and unscrambled here after parsing,
 * and stamped with the version before it is saved.
 */
#include "resources/resource_path.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "resources/resource_archive.h"
#include "resources/xml_file_format.h"

namespace pavilion::resources {
namespace {

std::string lowerCase(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

ResourcePath::ResourcePath(const std::string& fullPath) { setPath(fullPath); }

ResourcePath::ResourcePath(const std::string& entryName, std::shared_ptr<ResourceArchive> archive) {
  std::size_t dot = entryName.rfind('.');
  name_ = entryName.substr(0, dot);
  if (dot != std::string::npos) setExtension(lowerCase(entryName.substr(dot + 1)));
  archive_ = std::move(archive);
}

void ResourcePath::setPath(const std::string& fullPath) {
  std::size_t slash = fullPath.rfind(kPathSeparator);
  if (slash == std::string::npos) {
    setFileName({});
    setDirectory({});
    return;
  }
  setFileName(fullPath.substr(slash + 1));
  // For "/face.ctr" the slash is at 0, so the directory becomes "/" rather than an empty text,
  // which stands for no directory.
  setDirectory(slash == 0 ? std::string(1, kPathSeparator) : fullPath.substr(0, slash));
}

void ResourcePath::setFileName(const std::string& fileName) {
  std::size_t slash = fileName.rfind(kPathSeparator);
  std::size_t dot = fileName.rfind('.');
  // A dot in a directory part starts no extension: in "a.b/c" the dot at 1 lies before the slash
  // at 3, so the whole text becomes the name.
  if (dot != std::string::npos && slash != std::string::npos && dot < slash)
    dot = std::string::npos;
  name_ = fileName.substr(0, dot);
  // Without a dot the earlier extension stays: setting "face" on a path with extension "ctr" still
  // gives the full name "face.ctr".
  if (dot != std::string::npos) setExtension(lowerCase(fileName.substr(dot + 1)));
}

void ResourcePath::setDirectory(const std::string& directory) {
  directory_ = directory;
  archive_.reset();
}

void ResourcePath::setExtension(std::string extension) {
  if (extension.empty()) return;
  if (extension.front() == '.') extension.erase(0, 1);
  extension_ = extension;
  if (defaultExtension_.empty()) defaultExtension_ = extension;
  extensions_.insert(std::move(extension));
}

void ResourcePath::addExtension(const std::string& extension) {
  if (!extension_.empty()) {
    extensions_.insert(extension);
    return;
  }
  setExtension(extension);
}

std::string ResourcePath::fullName() const {
  return extension_.empty() ? name_ : name_ + "." + extension_;
}

std::string ResourcePath::fullPath() const {
  if (archive_) return {};
  return directory_ + kPathSeparator + fullName();
}

bool ResourcePath::exists() const {
  if (archive_) return archive_->contains(fullName());
  std::error_code ec;
  // The overload with an error code reports a failed query through ec instead of throwing, so such
  // a path counts as not existing.
  std::filesystem::file_status status = std::filesystem::status(fullPath(), ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

FileStatus ResourcePath::open(int mode) {
  close();
  if (archive_) return archive_->open(fullName(), mode);
  if (mode == kOpenRead) {
    auto in = std::make_shared<std::ifstream>(fullPath(), std::ios::binary);
    if (!in->is_open()) return StatusReadFailed;
    input_ = std::move(in);
    return StatusOk;
  }
  if (mode == kOpenWrite) {
    auto out = std::make_shared<std::ofstream>(fullPath(), std::ios::binary | std::ios::trunc);
    if (!out->is_open()) return StatusWriteFailed;
    output_ = std::move(out);
    return StatusOk;
  }
  return StatusNotOpen;
}

FileStatus ResourcePath::close() {
  if (archive_) return archive_->close(fullName());
  if (input_) {
    input_.reset();
    return StatusOk;
  }
  if (output_) {
    // Buffered data may fail only when it is written out, so the flush must come before the state
    // is read. The reset drops this path's reference alone; a copy sharing the stream keeps it
    // open.
    output_->flush();
    bool ok = output_->good();
    output_.reset();
    return ok ? StatusOk : StatusWriteFailed;
  }
  return StatusNotOpen;
}

std::shared_ptr<std::istream> ResourcePath::inputStream() const {
  return archive_ ? archive_->inputStream(fullName()) : input_;
}

std::shared_ptr<std::ostream> ResourcePath::outputStream() const {
  return archive_ ? archive_->outputStream(fullName()) : output_;
}

FileStatus ResourcePath::loadXml(tinyxml2::XMLDocument& document,
                                 std::uint32_t minimumVersion) const {
  if (archive_) return archive_->loadXml(fullName(), document, minimumVersion);
  // The result of LoadFile is not examined here; a document left without a root is what
  // requireRoot logs and reports as StatusReadFailed.
  document.LoadFile(fullPath().c_str());
  if (FileStatus status = requireRoot(document, fullName()); status != StatusOk) return status;
  return checkVersionAndUnscramble(document, fullName(), minimumVersion);
}

FileStatus ResourcePath::saveXml(tinyxml2::XMLDocument& document) const {
  if (archive_) return archive_->saveXml(fullName(), document);
  stampVersion(document);
  return document.SaveFile(fullPath().c_str()) == tinyxml2::XML_SUCCESS ? StatusOk
                                                                        : StatusWriteFailed;
}

}  // namespace pavilion::resources
