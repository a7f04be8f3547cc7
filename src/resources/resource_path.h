#pragma once
// The identity of the file behind a component: a file on disk or an entry of
// a resource archive, with the streams currently open on it.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "resources/file_status.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace pavilion::resources {

class ResourceArchive;

// The separator between directory and file name in resource paths.
inline constexpr char kPathSeparator = '/';

// How the resource manager located a resource.
enum class FoundBy : std::uint32_t { ByName = 0, ByType = 1, Direct = 2 };

// A value type, copied freely; copies share the archive and open streams.
class ResourcePath {
 public:
  // Empty: no name, no archive, found Direct.
  ResourcePath() = default;
  // setPath applied to a full path.
  explicit ResourcePath(const std::string& fullPath);
  // An entry of an archive: the name is the entry name up to its last ".",
  // the extension the rest, lower-cased.
  ResourcePath(const std::string& entryName, std::shared_ptr<ResourceArchive> archive);

  // File name after the last separator (none: empty), directory before it
  // ("/" when the separator comes first, empty when there is none).
  void setPath(const std::string& fullPath);
  // Name without extension (a directory part stays in front), then the
  // extension, lower-cased.
  void setFileName(const std::string& fileName);
  // Sets the directory and detaches the path from any archive.
  void setDirectory(const std::string& directory);
  // Ignores an empty text; drops one leading "."; records the extension as
  // default (first one ever set) and in the set of known extensions.
  void setExtension(std::string extension);
  // Only records the extension when one is already set; otherwise
  // setExtension.
  void addExtension(const std::string& extension);

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& extension() const { return extension_; }
  const std::string& directory() const { return directory_; }
  const std::set<std::string>& extensions() const { return extensions_; }
  const std::string& defaultExtension() const { return defaultExtension_; }
  const std::shared_ptr<ResourceArchive>& archive() const { return archive_; }
  // Makes the path an entry of this archive (null: a plain file again).
  void setArchive(std::shared_ptr<ResourceArchive> archive) { archive_ = std::move(archive); }
  FoundBy foundBy() const { return foundBy_; }
  void setFoundBy(FoundBy foundBy) { foundBy_ = foundBy; }

  // name, then "." and the extension when there is one.
  std::string fullName() const;
  // Empty inside an archive; otherwise directory + separator + fullName.
  std::string fullPath() const;
  // Inside an archive: the archive holds an entry named fullName. On disk:
  // fullPath names something that is not a directory.
  bool exists() const;

  // kOpenRead or kOpenWrite (truncating). Closes first.
  FileStatus open(int mode);
  FileStatus close();
  std::shared_ptr<std::istream> inputStream() const;
  std::shared_ptr<std::ostream> outputStream() const;

  // Parses the resource into the document, checks "pavilion_version"
  // against the minimum (unsigned comparison) and unscrambles a scrambled
  // document.
  FileStatus loadXml(tinyxml2::XMLDocument& document, std::uint32_t minimumVersion) const;
  // Stamps the version and writes the document; inside an archive the
  // archive scrambles it first.
  FileStatus saveXml(tinyxml2::XMLDocument& document) const;

 private:
  std::string name_;
  std::string extension_;
  std::string directory_;
  std::shared_ptr<ResourceArchive> archive_;
  std::set<std::string> extensions_;
  std::string defaultExtension_;
  std::shared_ptr<std::istream> input_;
  std::shared_ptr<std::ostream> output_;
  FoundBy foundBy_ = FoundBy::Direct;
};

}  // namespace pavilion::resources
