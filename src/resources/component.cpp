#include "resources/component.h"

#include <cctype>
#include <cxxabi.h>
#include <tinyxml2.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <typeinfo>

#include "resources/build_scope.h"

namespace pavilion::resources {
namespace {

// Process-wide counters; components may be built on several threads at once.
std::atomic<std::int32_t> revisionCounter{0};
std::atomic<std::int32_t> idCounter{0};

std::string demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(mangled);
}

}  // namespace

Component::Component() : path_(currentBuildPath()) {}

Component::~Component() = default;

void Component::touch() { revisions_.push_back(++revisionCounter); }

FileStatus Component::save() { return StatusWriteFailed; }

int Component::minimumVersion() const { return 0; }

void Component::onHook() {}

std::int32_t Component::currentRevision() const {
  return revisions_.empty() ? INT_MIN : revisions_.back();
}

bool Component::isModified() const { return savedRevision_ != currentRevision(); }

void Component::print(std::ostream& out) const {
  out << "#-------------------------------\n"
      << "#type\n"
      << typeName() << "\n"
      << "#path\n"
      << path_.fullPath() << "\n";
}

FileStatus Component::saveAndMarkClean() {
  FileStatus status = save();
  if (status == StatusOk) savedRevision_ = currentRevision();
  return status;
}

std::string Component::typeName() const {
  std::string name = demangle(typeid(*this).name());
  // Classes private to one source file read as if they had no namespace.
  const std::string anonymous = "(anonymous namespace)::";
  for (std::size_t at; (at = name.find(anonymous)) != std::string::npos;)
    name.erase(at, anonymous.size());
  // The namespaces (lower-case words) in front of the class name are left
  // out; template arguments may hold "::" too and are kept.
  std::size_t start = 0;
  const std::size_t end = name.find('<');
  for (std::size_t colons; (colons = name.find("::", start)) != std::string::npos && colons < end &&
                           std::islower(static_cast<unsigned char>(name[start]));)
    start = colons + 2;
  return name.substr(start);
}

void Component::assignId() {
  if (id_ == -1) id_ = idCounter++;
}

bool Component::loadXmlIfPresent(tinyxml2::XMLDocument& document, std::uint32_t minimumVersion) {
  if (!path_.exists()) return false;
  if (path_.loadXml(document, minimumVersion) == StatusOk) return true;
  valid_ = false;
  return false;
}

}  // namespace pavilion::resources
