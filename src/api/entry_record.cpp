/*
 * Logs an export's caller only when the thread changes, by swapping the caller's id into one
 * atomic.
 */
#include "api/entry_record.h"

#include <ios>

#include "logging/log.h"
#include "platform/platform.h"

namespace pavilion::api {

void EntryRecord::enter() {
  const std::uint64_t self = platform::currentThreadId();
  if (lastThread_.exchange(self, std::memory_order_relaxed) == self) return;
  PAV_LOG(Info) << name_ << " thread : " << std::hex << self;
}

}  // namespace pavilion::api
