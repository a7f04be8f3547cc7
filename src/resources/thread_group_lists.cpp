/*
 * Keeps one list of groups per thread id behind a mutex, and has a thread-local watcher release a
 * thread's list when that thread ends. The standard lets a new thread reuse the id of a finished
 * one, so a list left behind could otherwise show up in an unrelated thread.
 */
#include "resources/thread_group_lists.h"

#include <algorithm>

namespace pavilion::resources {

namespace {

// Releases the calling thread's lists when the thread ends.
class ReleaseAtThreadExit {
 public:
  ReleaseAtThreadExit() = default;
  ReleaseAtThreadExit(const ReleaseAtThreadExit&) = delete;
  ReleaseAtThreadExit& operator=(const ReleaseAtThreadExit&) = delete;
  ~ReleaseAtThreadExit() {
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& watched : lists_) {
      if (auto lists = watched.lock()) lists->release(self);
    }
  }

  void watch(const std::shared_ptr<ThreadGroupLists>& lists) {
    std::erase_if(lists_, [](const auto& watched) { return watched.expired(); });
    // Two pointers share an owner when neither orders before the other; this compares them without
    // locking the weak ones.
    const bool known = std::any_of(lists_.begin(), lists_.end(), [&lists](const auto& watched) {
      return !watched.owner_before(lists) && !lists.owner_before(watched);
    });
    if (!known) lists_.push_back(lists);
  }

 private:
  std::vector<std::weak_ptr<ThreadGroupLists>> lists_;
};

thread_local ReleaseAtThreadExit releaseAtThreadExit;

}  // namespace

void ThreadGroupLists::add(std::shared_ptr<ResourceGroup> group) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    lists_[std::this_thread::get_id()].push_back(std::move(group));
  }
  if (auto self = weak_from_this().lock()) releaseAtThreadExit.watch(self);
}

void ThreadGroupLists::clear() { release(std::this_thread::get_id()); }

void ThreadGroupLists::release(std::thread::id thread) {
  // Declared before the guard, so it is destroyed after the unlock and group destructors run
  // without the mutex held.
  List released;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = lists_.find(thread);
  if (it == lists_.end()) return;
  released.swap(it->second);
  lists_.erase(it);
}

}  // namespace pavilion::resources
