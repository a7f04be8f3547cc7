#pragma once
// The base of every piece of character or engine data the system loads or
// saves: its backing path, id, revision tracking and validity.

#include <climits>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "resources/file_status.h"
#include "resources/resource_path.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace pavilion::resources {

class Component {
 public:
  // Copies the resource manager's current build path (empty outside a
  // build). A subclass constructor then loads its data when path().exists()
  // (see loadXmlIfPresent), marks itself invalid when that fails, and finally
  // calls path().addExtension with its type word.
  Component();
  Component(const Component&) = default;
  Component& operator=(const Component&) = default;
  virtual ~Component();

  // Pushes the next value of the process-wide revision counter.
  virtual void touch();
  // Base: saving is not supported (StatusWriteFailed).
  virtual FileStatus save();
  // The lowest file format version this class reads; base 0.
  virtual int minimumVersion() const;
  // Hook for subclasses; nothing here.
  virtual void onHook();
  // The last saved revision differs from the current one.
  virtual bool isModified() const;
  // Writes the separator line, "#type", typeName(), "#path", fullPath() to
  // `out`, one per line (a tool or test passes its stream; the library
  // never prints by itself).
  virtual void print(std::ostream& out) const;

  // save(); on success the current revision becomes the saved one.
  FileStatus saveAndMarkClean();
  // The class name without its namespaces ("ControlRig", "Smoother").
  std::string typeName() const;

  ResourcePath& path() { return path_; }
  const ResourcePath& path() const { return path_; }

  // -1 until assignId.
  std::int32_t id() const { return id_; }
  // Gives a component without an id the next value of the process-wide id
  // counter; an id once assigned never changes.
  void assignId();

  const std::vector<std::int32_t>& revisions() const { return revisions_; }
  std::int32_t savedRevision() const { return savedRevision_; }
  // The top of revisions(), INT_MIN when there is none.
  std::int32_t currentRevision() const;

  bool valid() const { return valid_; }

 protected:
  void setValid(bool valid) { valid_ = valid; }
  // Forgets every revision: what was just loaded counts as unmodified.
  void clearRevisions() { revisions_.clear(); }

  // For XML classes' constructors: when the path exists, loads it into the
  // document and returns true when it is ready to read; a failed load marks
  // the component invalid and returns false. A missing file returns false and
  // leaves the component valid (it keeps its defaults).
  bool loadXmlIfPresent(tinyxml2::XMLDocument& document, std::uint32_t minimumVersion = 0);

 private:
  ResourcePath path_;
  std::int32_t id_ = -1;
  std::vector<std::int32_t> revisions_;
  std::int32_t savedRevision_ = INT_MIN;
  bool valid_ = true;
};

}  // namespace pavilion::resources
