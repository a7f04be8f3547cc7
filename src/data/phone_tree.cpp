/*
 * Turns a phone document into a graph of nodes linked to parents and children, then answers what
 * kind a symbol is. The build collects the phones first and links them in a second pass, so a
 * parent may be named before it is defined. After the cycle check and the choice of a root, a walk
 * from the root fills the symbol index used by lookups. Labels outside the index get their parents
 * from spelling rules, and isA follows parents upward through both. The index only views symbols
 * owned by the nodes, so its entries must not outlive them.
 */
#include "data/phone_tree.h"

#include <tinyxml2.h>

#include <algorithm>
#include <set>
#include <unordered_set>

#include "logging/log.h"

namespace pavilion::data {

namespace {

const char* symbolOf(const tinyxml2::XMLElement& element) { return element.Attribute("symbol"); }

bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigitAscii(char c) { return c >= '0' && c <= '9'; }

// Parent links of phones form a cycle: depth-first search over the parents
// with the three colours (unseen, on the path, done), without recursion.
bool hasCycle(const std::vector<std::unique_ptr<PhoneNode>>& nodes, std::string& where) {
  // Unseen is the zero value, so looking up a phone not met before yields it without an explicit
  // insertion.
  enum Colour : unsigned char { Unseen, OnPath, Done };
  std::unordered_map<const PhoneNode*, Colour> colour;
  for (const auto& start : nodes) {
    if (colour[start.get()] != Unseen) continue;
    // Each entry pairs a node with the position of its next parent to visit, so the walk resumes
    // there once a parent is done.
    std::vector<std::pair<const PhoneNode*, std::size_t>> path{{start.get(), 0}};
    colour[start.get()] = OnPath;
    while (!path.empty()) {
      auto& [node, next] = path.back();
      if (next == node->parents.size()) {
        colour[node] = Done;
        path.pop_back();
        continue;
      }
      // Advanced before the emplace_back below, which may reallocate the path and leave node and
      // next dangling.
      const PhoneNode* parent = node->parents[next++];
      Colour& seen = colour[parent];
      // A parent still on the path closes a loop: if a has parent b and b has parent a, the path
      // a, b meets a again. A parent that is Done is passed over, so two phones may share an
      // ancestor.
      if (seen == OnPath) {
        where = parent->symbol;
        return true;
      }
      if (seen == Unseen) {
        seen = OnPath;
        path.emplace_back(parent, 0);
      }
    }
  }
  return false;
}

}  // namespace

PhoneTree::PhoneTree() {
  tinyxml2::XMLDocument document;
  // The valid check in the other branch separates an absent file, which gives the default tree,
  // from one that failed to load, which must stay invalid.
  if (loadXmlIfPresent(document, 0)) {
    build(document);
  } else if (valid()) {
    tinyxml2::XMLDocument defaults;
    const std::string text = defaultPhoneTreeText();
    defaults.Parse(text.data(), text.size());
    build(defaults);
  }
  path().addExtension("phone_tree");
  assignId();
}

PhoneTree::PhoneTree(std::string_view documentText) {
  path() = resources::ResourcePath();
  tinyxml2::XMLDocument document;
  document.Parse(documentText.data(), documentText.size());
  build(document);
  path().addExtension("phone_tree");
  assignId();
}

PhoneTree::~PhoneTree() = default;

bool PhoneTree::refuse(const std::string& reason) {
  PAV_LOG(Error) << "PhoneTree: " << path().fullName() << " refused: " << reason;
  // Cleared before the nodes because its keys view their symbols.
  index_.clear();
  root_ = nullptr;
  nodes_.clear();
  setValid(false);
  return false;
}

bool PhoneTree::build(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* top = document.RootElement();
  if (top == nullptr) return refuse("no root element");
  // Phones in document order with the symbols of their parents.
  std::vector<std::vector<std::string>> parentSymbols;
  std::unordered_map<std::string_view, PhoneNode*> first;
  for (const tinyxml2::XMLElement* phone = top->FirstChildElement("phone"); phone != nullptr;
       phone = phone->NextSiblingElement()) {
    if (nodes_.size() == kMaxPhones) return refuse("more than " + std::to_string(kMaxPhones) + " phones");
    const char* symbol = symbolOf(*phone);
    if (symbol == nullptr) return refuse("a phone without a symbol");
    auto node = std::make_unique<PhoneNode>();
    node->symbol = symbol;
    // Grows in step with nodes_, so entry i here belongs to node i in the linking pass.
    std::vector<std::string>& symbols = parentSymbols.emplace_back();
    for (const tinyxml2::XMLElement* parent = phone->FirstChildElement("parent"); parent != nullptr;
         parent = parent->NextSiblingElement()) {
      if (symbols.size() == kMaxParents) {
        return refuse("phone \"" + node->symbol + "\" has more than " + std::to_string(kMaxParents) + " parents");
      }
      const char* parentSymbol = symbolOf(*parent);
      if (parentSymbol == nullptr) return refuse("a parent of \"" + node->symbol + "\" without a symbol");
      symbols.emplace_back(parentSymbol);
    }
    nodes_.push_back(std::move(node));
    // The key views the symbol inside the heap node, which stays in place when nodes_ grows. A
    // repeated symbol does not overwrite the entry, so the first phone keeps it.
    first.emplace(nodes_.back()->symbol, nodes_.back().get());
  }
  // Each parent is the first phone with its symbol; one that names no phone
  // is a detached node that keeps only the symbol.
  std::vector<std::unique_ptr<PhoneNode>> detached;
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    PhoneNode& node = *nodes_[i];
    for (std::string& symbol : parentSymbols[i]) {
      auto found = first.find(symbol);
      if (found != first.end()) {
        node.parents.push_back(found->second);
        found->second->children.push_back(&node);
        continue;
      }
      // Only the first unknown parent is logged by name; with more than one, a single total
      // follows after the root is chosen.
      if (detached.empty()) {
        PAV_LOG(Warning) << "PhoneTree: " << path().fullName() << ": parent \"" << symbol << "\" of \""
                         << node.symbol << "\" names no phone; it stays a category by name.";
      }
      detached.push_back(std::make_unique<PhoneNode>());
      detached.back()->symbol = std::move(symbol);
      node.parents.push_back(detached.back().get());
    }
  }
  std::string where;
  if (hasCycle(nodes_, where)) return refuse("the parents of \"" + where + "\" form a cycle");
  for (const auto& node : nodes_) {
    if (node->parents.empty()) {
      // The first parentless phone in document order wins. Another parentless phone is nobody's
      // child, so the walk from the root does not reach it and find returns null for its symbol.
      root_ = node.get();
      break;
    }
  }
  if (root_ == nullptr) return refuse("no phone without parents");
  if (detached.size() > 1) {
    PAV_LOG(Warning) << "PhoneTree: " << path().fullName() << ": " << detached.size()
                     << " parent symbols name no phone.";
  }
  // Joined only after the root is chosen: a detached node has no parents, so it could otherwise
  // pass for the root in a document where each phone has one. The move transfers ownership only,
  // and the pointers already stored in parents stay good.
  for (auto& node : detached) nodes_.push_back(std::move(node));
  indexFromRoot();
  return true;
}

void PhoneTree::indexFromRoot() {
  // Depth first, children in order; a node reached twice keeps its first
  // place, which is where a search would find it first.
  std::unordered_set<const PhoneNode*> seen;
  std::vector<const PhoneNode*> stack{root_};
  while (!stack.empty()) {
    const PhoneNode* node = stack.back();
    stack.pop_back();
    if (!seen.insert(node).second) continue;
    index_.emplace(node->symbol, node);
    // Pushed in reverse because the stack pops the last entry first: children a, b go on as b, a,
    // so a and everything below it is visited before b.
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) stack.push_back(*child);
  }
}

const PhoneNode* PhoneTree::find(std::string_view symbol) const {
  auto found = index_.find(symbol);
  return found != index_.end() ? found->second : nullptr;
}

std::vector<std::string> PhoneTree::parents(std::string_view symbol) const {
  // An indexed node answers for itself even when it has no parents; the spelling rules below are
  // only for symbols the index lacks.
  if (const PhoneNode* node = find(symbol)) {
    std::vector<std::string> symbols;
    for (const PhoneNode* parent : node->parents) symbols.push_back(parent->symbol);
    return symbols;
  }
  // Case is tested before the digit rule, so "AH1" gives "syllabic" and "ah1"; if "ah1" is not in
  // the tree either, asking again gives "ah".
  if (std::any_of(symbol.begin(), symbol.end(), isUpperAscii)) {
    std::string lower(symbol);
    for (char& c : lower) {
      if (isUpperAscii(c)) c = static_cast<char>(c - 'A' + 'a');
    }
    return {"syllabic", lower};
  }
  // The size test keeps a lone ")" from deriving an empty symbol; the digit and underscore rules
  // guard against the same. "t)" gives "coda" and "t".
  if (symbol.size() >= 2 && symbol.back() == ')') return {"coda", std::string(symbol.substr(0, symbol.size() - 1))};
  if (symbol.size() >= 2 && isDigitAscii(symbol.back())) return {std::string(symbol.substr(0, symbol.size() - 1))};
  // Only the last suffix is removed at a time, so "a_b_c" gives "a_b" and a further call gives
  // "a".
  const std::size_t underscore = symbol.rfind('_');
  if (underscore != std::string_view::npos && underscore > 0) return {std::string(symbol.substr(0, underscore))};
  return {};
}

bool PhoneTree::isA(std::string_view symbol, std::string_view category) const {
  if (symbol == category) return true;
  // Bounds the work, since a derived symbol is nearly as long as its label and each step copies
  // it.
  if (symbol.size() > kMaxSymbol) return false;
  // Every symbol is asked once: derived symbols can lead back to a phone
  // whose parent names the label again.
  std::set<std::string, std::less<>> asked{std::string(symbol)};
  std::vector<std::string> pending{std::string(symbol)};
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    for (std::string& parent : parents(current)) {
      // Compared as text, so the category need not be an indexed node; a detached parent matches
      // by its symbol alone.
      if (parent == category) return true;
      if (parent.size() <= kMaxSymbol && asked.insert(parent).second) pending.push_back(std::move(parent));
    }
  }
  return false;
}

}  // namespace pavilion::data
