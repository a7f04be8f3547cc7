#pragma once
// How much a data file may make the loader allocate. Files come from
// character archives, whose entries are limited in size; nothing a file says
// may make a loader allocate more than that limit.

#include <cstddef>
#include <cstdint>

#include "resources/resource_archive.h"

namespace pavilion::data {

// The most channels a series file may declare.
inline constexpr std::size_t kMaxSeriesChannels = 65536;

// Counts the bytes a loader is about to allocate for what a file describes.
class LoadBudget {
 public:
  static constexpr std::uint64_t kGrowing = 2;

  explicit LoadBudget(std::uint64_t bytes = resources::kMaxArchiveEntrySize) : left_(bytes) {}

  // Takes room for `count` items of `size` bytes; false (and nothing taken)
  // when that would exceed the budget. Items stored in a vector that grows
  // as they come are charged twice (kGrowing), for the room growth leaves.
  bool take(std::uint64_t count, std::uint64_t size) {
    if (size != 0 && count > left_ / size) return false;
    left_ -= count * size;
    return true;
  }

 private:
  std::uint64_t left_;
};

}  // namespace pavilion::data
