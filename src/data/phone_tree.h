#pragma once
// The classification of phone symbols into categories (silence, consonant,
// vowel, places and manners of articulation): a graph of phones, each kind
// of its parents, with one root. Labels that are not in the tree are
// classified through the symbols they derive from (stress digits, syllabic
// upper case, coda ")" and "_" suffixes).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resources/component.h"

namespace tinyxml2 {
class XMLDocument;
}

namespace pavilion::data {

// One phone or category. A parent symbol that names no phone of the
// document stays as a detached node holding only that symbol.
struct PhoneNode {
  std::string symbol;
  std::vector<PhoneNode*> parents;
  // Every phone that names this one as a parent, in document order.
  std::vector<PhoneNode*> children;
};

class PhoneTree : public resources::Component {
 public:
  // The most phones, and parents of one phone, a tree file may hold.
  static constexpr std::size_t kMaxPhones = 65536;
  static constexpr std::size_t kMaxParents = 16;
  // Longer labels are only ever a kind of themselves.
  static constexpr std::size_t kMaxSymbol = 1024;

  // Builds from the resource manager's build path when it exists, else from
  // the built-in default tree. A file that does not load, or that the tree
  // cannot be built from (see build), leaves the tree invalid and empty.
  PhoneTree();
  // Builds from XML text (the default tree's, or a test's); the tree has no
  // backing path.
  explicit PhoneTree(std::string_view documentText);
  ~PhoneTree() override;

  // The root; null for an invalid tree.
  const PhoneNode* root() const { return root_; }
  // The first node with exactly this symbol in depth-first order from the
  // root (children in order); null when none.
  const PhoneNode* find(std::string_view symbol) const;
  // The symbols this one is directly a kind of: a node's parent symbols, or
  // for a symbol that is not in the tree, by the first rule that applies:
  // an upper-case letter gives "syllabic" and the symbol lower-cased; a
  // last ")" gives "coda" and the symbol without it; a last digit gives the
  // symbol without it; a "_" after the first character gives the text before
  // the last "_". Otherwise none.
  std::vector<std::string> parents(std::string_view symbol) const;
  // The symbol equals the category, or one of its parents is (transitively)
  // a kind of it. Cycles through derived symbols end.
  bool isA(std::string_view symbol, std::string_view category) const;

 private:
  // Builds the graph from the document: the root element's phones start at
  // its first "phone" child and include every following sibling element,
  // each with the attribute "symbol" and parent elements from its first
  // "parent" child on, each with "symbol". Refused, with the reason logged
  // and the tree left empty: no root element, a phone or parent without a
  // symbol, more than kMaxPhones phones or kMaxParents parents of a phone,
  // parents that form a cycle, or no phone without parents.
  bool build(const tinyxml2::XMLDocument& document);
  bool refuse(const std::string& reason);
  void indexFromRoot();

  std::vector<std::unique_ptr<PhoneNode>> nodes_;
  PhoneNode* root_ = nullptr;
  // First node of each symbol in depth-first order from the root.
  std::unordered_map<std::string_view, const PhoneNode*> index_;
};

// The built-in tree: 127 phones under "root" (silence, consonant, vowel,
// places and manners of articulation and the phones of each). Built once;
// queries may run from any thread.
const PhoneTree& defaultPhoneTree();

// The XML text of the built-in tree.
std::string defaultPhoneTreeText();

}  // namespace pavilion::data
