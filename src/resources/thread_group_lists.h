#pragma once
// Resource groups registered per thread: each thread sees only the groups it
// added. A thread's list is released when it is cleared and, at the latest,
// when the thread ends, so groups of finished threads (network tasks, host
// threads) do not stay alive.

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "resources/resource_group.h"

namespace pavilion::resources {

// Always owned through a shared pointer: threads that added groups keep a
// weak reference to release their list when they end.
class ThreadGroupLists : public std::enable_shared_from_this<ThreadGroupLists> {
 public:
  using List = std::vector<std::shared_ptr<ResourceGroup>>;

  // Appends the group to the calling thread's list.
  void add(std::shared_ptr<ResourceGroup> group);
  // Empties the calling thread's list.
  void clear();
  // Runs `use` on the calling thread's list (empty when it has none) while
  // holding the lock, and returns what it returns.
  template <class Use>
  auto withList(Use use) {
    static const List none;
    std::lock_guard<std::mutex> guard(lock_);
    auto it = lists_.find(std::this_thread::get_id());
    return use(it == lists_.end() ? none : it->second);
  }
  // Empties a thread's list; the groups are released outside the lock.
  void release(std::thread::id thread);

 private:
  std::mutex lock_;
  std::map<std::thread::id, List> lists_;
};

}  // namespace pavilion::resources
