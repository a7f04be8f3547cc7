#pragma once

#include <atomic>
#include <cstdint>

namespace pavilion::api {

// Logs which thread calls an export, once per change of calling thread.
class EntryRecord {
 public:
  explicit EntryRecord(const char* exportName) : name_(exportName) {}
  // Writes "<name> thread : <id in hex>" at INFO when the calling thread
  // differs from the previous caller's.
  void enter();

 private:
  const char* name_;
  std::atomic<std::uint64_t> lastThread_{0};
};

}  // namespace pavilion::api

// First statement of every export.
#define VX_ENTRY(name)                                   \
  static ::pavilion::api::EntryRecord vxEntryRecord_(name); \
  vxEntryRecord_.enter()
