#pragma once
// A character's expression library ("*.exp"): the facial expressions the
// expression generator may play, grouped by mood. A mood is a top-level
// group, optionally split into "high" and "low" subgroups that the generator
// chooses between from the speech's pitch.
//
//   <expression_library default_node="neutral">
//     <expression_group name="happy">
//       <expression_group name="high">
//         <expression name="grin" muscles="smile,eye_wide" coordinates="0.8,0.3"/>
//       </expression_group>
//       ...
//
// Reading refuses what a file from an archive must not do to the library,
// each with a logged reason: a coordinate that is not a finite number or a
// list whose length differs from the muscle list leaves that expression
// empty; a repeated muscle keeps its later coordinate; groups nested deeper
// than kMaxDepth are left out; a name repeated among siblings is reported
// (lookups find the first).

#include <memory>
#include <string>

#include "data/expression_nodes.h"
#include "resources/component.h"

namespace tinyxml2 {
class XMLElement;
}

namespace pavilion::data {

class ExpressionLibrary : public resources::Component {
 public:
  // The deepest nesting of groups read from a file (the root is depth 0).
  static constexpr int kMaxDepth = 32;
  // The file format version the library reads from.
  static constexpr int kMinimumVersion = 33;

  // Reads the library when the resource manager's build path exists; an
  // unreadable document makes it invalid (and leaves no root group).
  // Without a file the library is an empty root group.
  ExpressionLibrary();

  // Writes the tree (and "default_node" when that node exists).
  resources::FileStatus save() override;
  int minimumVersion() const override;

  // Null only after a failed load.
  ExpressionGroup* root() const { return root_.get(); }
  const std::string& defaultNodeName() const { return defaultNode_; }
  void setDefaultNodeName(std::string name) { defaultNode_ = std::move(name); }
  // The node named by "default_node"; else the root's first child; else null.
  ExpressionNode* defaultNode() const;

 private:
  std::unique_ptr<ExpressionGroup> readGroup(const tinyxml2::XMLElement& element, int depth) const;
  std::unique_ptr<Expression> readExpression(const tinyxml2::XMLElement& element) const;

  std::unique_ptr<ExpressionGroup> root_;
  std::string defaultNode_;
};

}  // namespace pavilion::data
