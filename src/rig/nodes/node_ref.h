#pragma once
// Links from one node to other nodes of the same tree. A copied node does not
// keep the links of its original (they point into the original's tree): the
// copy starts unlinked and is bound and linked inside its own tree.

#include <utility>
#include <vector>

namespace pavilion::rig {

template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node) : node_(node) {}  // NOLINT: implicit on purpose
  NodeRef(const NodeRef&) {}
  NodeRef& operator=(const NodeRef&) = delete;
  NodeRef& operator=(T* node) {
    node_ = node;
    return *this;
  }

  T* get() const { return node_; }
  operator T*() const { return node_; }  // NOLINT: reads like a pointer
  T* operator->() const { return node_; }

 private:
  T* node_ = nullptr;
};

template <class T>
class NodeRefs {
 public:
  NodeRefs() = default;
  NodeRefs(const NodeRefs&) {}
  NodeRefs& operator=(const NodeRefs&) = delete;
  NodeRefs& operator=(std::vector<T*> nodes) {
    nodes_ = std::move(nodes);
    return *this;
  }

  const std::vector<T*>& get() const { return nodes_; }
  std::vector<T*>& get() { return nodes_; }
  auto begin() const { return nodes_.begin(); }
  auto end() const { return nodes_.end(); }
  std::size_t size() const { return nodes_.size(); }
  bool empty() const { return nodes_.empty(); }
  T* operator[](std::size_t i) const { return nodes_[i]; }
  void clear() { nodes_.clear(); }
  // Named like the standard containers' append.
  void push_back(T* node) { nodes_.push_back(node); }  // NOLINT(readability-identifier-naming): as std::vector's

 private:
  std::vector<T*> nodes_;
};

}  // namespace pavilion::rig
