#pragma once
// The base of every node of a control rig: the tree, the dependency links
// between nodes, generation-guarded evaluation, variability analysis and
// pruning, output channels and saving.
//
// A node is built by the ControlNodeFactory in three steps: created empty by
// its tag, `load` from its element (or from nothing, which builds its
// defaults), then `finishBuild`. Copies are made by `cloneSelf` (own fields),
// copies of the children, `bindChildren` and `finishBuild`.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rig/evaluation_generation.h"
#include "rig/nodes/node_build_context.h"
#include "rig/nodes/node_ref.h"
#include "rig/nodes/tree_node.h"

namespace pavilion::rig {

class Scalar;

// What a node hands out as output channels.
enum class ChannelKind : std::int32_t {
  Transform = 0,    // an object marked as joint or deformer
  WeightArray = 1,  // a scalar array with a child array named "weight"
  ChannelList = 2,  // the nodes of the channel list
  None = 3,
};

// Which scalars collectScalars gathers: by mode, and whether it stays out of
// nodes that form their own channel group.
struct ScalarSelection {
  bool free = false;
  bool set = false;
  bool driven = false;
  bool skipUnique = false;
};

class ControlNode : public TreeNode {
 public:
  ControlNode();
  // Removes every link to and from this node first, so no other node keeps
  // a pointer to it.
  ~ControlNode() override;

  // ---- tree
  ControlNode* parentNode() const;
  ControlNode* childNode(std::size_t index) const;
  ControlNode* addChild(std::unique_ptr<ControlNode> child);
  // Also refreshes this node's fields that point at children.
  std::unique_ptr<TreeNode> removeChild(TreeNode* child) override;
  // Required children first, then by display name; fields that list
  // children follow the new order.
  void sortChildren() override;
  ControlNode* resolveNode(std::string_view path);
  template <class T>
  T* resolveAs(std::string_view path) {
    return dynamic_cast<T*>(resolveNode(path));
  }
  // The first child with that display name.
  ControlNode* findChild(std::string_view displayName) const;

  // ---- building
  // Reads "name", "required", "unique" and the class's own attributes and
  // children; a null element builds the defaults.
  virtual void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context);
  // Whether loading found the node unusable (see refuse); the factory then
  // leaves it out.
  bool refused() const { return refused_; }
  // A node of the same class with the same fields, without children.
  virtual std::unique_ptr<ControlNode> cloneSelf() const;
  // Points the fields that name children (ports, lists) at the children.
  virtual void bindChildren();
  // Runs once the subtree is complete, after loading (copied false) or
  // copying (copied true).
  virtual void finishBuild(bool copied);
  // Tag, "name", "required", "unique", the class's attributes, then the
  // children; required children that would carry nothing but their name
  // are left out (loading recreates them).
  tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& document) const override;

  // ---- evaluation
  // Evaluates the node once per generation: its inputs, its parent when it
  // is parent-driven, its children that are not, then its own value
  // (`evaluate`). False when it had already evaluated in this generation.
  virtual bool update();
  std::uint32_t updatedGeneration() const { return updatedGeneration_; }
  // The generation of the tree this node belongs to; the counters live in
  // the topmost node (the rig root), so each rig counts on its own.
  std::uint32_t generation() const { return top_->counters_.generation; }
  // Starts a new generation of this node's tree and returns it.
  std::uint32_t advanceGeneration() { return ++top_->counters_.generation; }

  // ---- output channels
  // Channel queries run on every output frame: they allocate nothing (the
  // value buffer grows once, on the first query).
  std::size_t channelCount() const { return channelNodes().size(); }
  // The nodes behind the channels, valid until the tree or the channel list
  // changes.
  virtual std::span<ControlNode* const> channelNodes() const;
  virtual std::vector<std::string> channelNames() const;
  // Refills and returns this node's buffer of channel values.
  virtual const std::vector<float>& channelValues();
  // What this node gives as one channel of a channel list: a scalar's value;
  // 0 for other nodes.
  virtual double channelValue() const { return 0.0; }

  // ---- variability analysis and pruning
  // Whether the node's value can change from frame to frame: free scalars
  // vary, and so does everything that depends on them.
  virtual bool computeVarying();
  // Deletes the children that are not required and do not vary; true when
  // nothing in this subtree varies. Run computeVarying first.
  virtual bool prune();
  // Runs computeVarying over the subtree in a new analysis pass.
  bool analyseVariability();

  // ---- links
  // Resolves the subtree's paths into links, children first.
  virtual void link();
  virtual void unlinkInput(ControlNode* node);
  virtual void replaceInput(ControlNode* oldInput, ControlNode* newInput);
  // Makes `node` an input of this one (and this a dependent of it).
  void addInput(ControlNode* node);
  const std::set<ControlNode*>& inputs() const { return inputs_; }
  const std::set<ControlNode*>& dependents() const { return dependents_; }

  // ---- scalars of the subtree
  virtual void collectScalars(std::vector<Scalar*>& list, const ScalarSelection& selection);
  // Free scalars: rest = value, and also neutral value = value unless
  // keepNeutral.
  virtual void setRest(bool keepNeutral);
  // Scalars: rest = the file's value (fromFile) or the neutral value.
  virtual void restoreRest(bool fromFile);
  virtual void setParentDriven();
  virtual bool isParentDriven() const;
  // Returns the node's state to rest; what that means is up to the class.
  virtual void reset();

  // ---- flags
  bool required() const { return required_; }
  void setRequired(bool required) { required_ = required; }
  bool parentDriven() const { return parentDriven_; }
  bool unique() const { return unique_; }
  void setUnique(bool unique) { unique_ = unique; }
  bool varying() const { return varying_; }
  bool cyclic() const { return cyclic_; }
  ChannelKind channelKind() const { return channelKind_; }
  void setChannelKind(ChannelKind kind) { channelKind_ = kind; }
  // The channel list of a node that forms its own channel group.
  std::vector<ControlNode*>& channels() { return channels_; }
  const std::vector<ControlNode*>& channels() const { return channels_; }
  // The buffer channelValues fills.
  std::vector<float>& channelBuffer() { return values_; }

 protected:
  explicit ControlNode(std::string tag);
  ControlNode(const ControlNode& other);

  bool accepts(const TreeNode& child) const override;
  // Joins the counters of the new tree; the node counts as not evaluated
  // and not analysed in it yet.
  void rootChanged() override;
  std::string childOrderKey(const TreeNode& child, std::size_t index) const override;
  // Marks the node unusable while it loads, logging the reason as an error.
  void refuse(std::string_view reason);
  // The class's own value after its dependencies evaluated.
  virtual void evaluate() {}
  // The class's own attributes on saving.
  virtual void writeAttributes(tinyxml2::XMLElement* element) const;
  // The class's own part of computeVarying (a free scalar varies).
  virtual bool varyingByItself() const { return false; }
  // Whether prune may delete this node when nothing in it varies.
  virtual bool prunable() const { return true; }

 private:
  std::set<ControlNode*> inputs_;
  std::set<ControlNode*> dependents_;
  // The topmost node of the tree (this node when it has no parent node),
  // whose counters the whole tree shares.
  ControlNode* top_ = this;
  EvaluationCounters counters_;
  std::uint32_t updatedGeneration_ = UINT32_MAX;  // a new node evaluates on its first update
  std::uint32_t analysisPass_ = 0;
  bool required_ = false;
  bool parentDriven_ = false;
  bool visiting_ = false;
  bool cyclic_ = false;
  bool unique_ = false;
  std::vector<ControlNode*> channels_;
  ChannelKind channelKind_ = ChannelKind::None;
  bool varying_ = false;
  bool refused_ = false;
  std::vector<float> values_;
};

// The name under which a scalar appears as a channel: its display name, with
// x, y, z under a "position", "orientation" or "scale" vector written "tx",
// "rx", "sx" and so on.
std::string channelNameOf(const ControlNode& node);

}  // namespace pavilion::rig
