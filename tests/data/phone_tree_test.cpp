// The phone tree: the built-in classification, labels that derive from
// phones, and trees that cannot be built.

#include "data/phone_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/series_files.h"

namespace pavilion {
namespace {

std::string treeText(const std::string& phones) { return "<phones>" + phones + "</phones>"; }

// Checks the text and the tree built from it side by side, so a phone added to the built-in text
// also means a new count here.
TEST(PhoneTree, DefaultTreeHoldsEveryPhoneUnderRoot) {
  const data::PhoneTree& tree = data::defaultPhoneTree();
  ASSERT_TRUE(tree.valid());
  ASSERT_NE(tree.root(), nullptr);
  EXPECT_EQ(tree.root()->symbol, "root");
  const std::string text = data::defaultPhoneTreeText();
  std::size_t phones = 0;
  // The space after "phone" keeps the enclosing "<phones>" element from being counted.
  for (std::size_t at = text.find("<phone "); at != std::string::npos; at = text.find("<phone ", at + 1)) ++phones;
  EXPECT_EQ(phones, 127u);
  // Searching backwards from position 0 can match just at the very start, so this asks whether the
  // text begins with the declaration.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" standalone=\"yes\"?>", 0), 0u);
  // "ux" names "u", which comes after it; both are found and linked.
  const data::PhoneNode* ux = tree.find("ux");
  ASSERT_NE(ux, nullptr);
  ASSERT_EQ(ux->parents.size(), 2u);
  // Parents keep the order in which they are listed and point at the same nodes that find()
  // returns, so comparing addresses is enough.
  EXPECT_EQ(ux->parents[1], tree.find("u"));
  EXPECT_EQ(tree.find("oa")->parents[0], tree.find("rounded"));
  EXPECT_EQ(tree.find("nothing"), nullptr);
  // The default build through a component constructor outside any build.
  data::PhoneTree built;
  EXPECT_TRUE(built.valid());
  EXPECT_NE(built.find("lzh"), nullptr);
}

// A label that is not in the tree is classified step by step. "AA1" is "syllabic" and "aa1", "aa1"
// leads to "aa", and "aa" is a vowel. Written in small letters, "aa1" skips the first step and is
// not syllabic. A symbol in the tree is also of its own kind, as "silence" shows; unknown ones
// such as "zzz" are not even under the root.
TEST(PhoneTree, IsA) {
  const struct {
    const char* symbol;
    const char* category;
    bool expected;
  } cases[] = {
      {"^^", "silence", true},    {"^", "silence", true},     {"silence", "silence", true},
      {"p", "silence", false},    {"b", "stop", true},        {"m", "bilabial", true},
      {"m", "voiced", true},      {"a", "consonant", false},  {"a", "vowel", true},
      {"AA1", "vowel", true},     {"AA1", "syllabic", true},  {"aa1", "syllabic", false},
      {"n)", "coda", true},       {"n)", "nasal", true},      {"^1", "silence", true},
      {"sil_b", "silence", false}, {"t!_x", "retroflex", true}, {"", "silence", false},
      {"zzz", "root", false},     {"oeh", "front", true},     {"?", "glottal", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data::defaultPhoneTree().isA(c.symbol, c.category), c.expected) << c.symbol << " / " << c.category;
  }
}

// One step is taken at a time. Capitals go first, so "Ab_1" gives "syllabic" and "ab_1" with the
// suffix still on. Otherwise a final digit is cut, a final ")" adds "coda", or the last underscore
// part goes: "x_y_z" becomes "x_y". When nothing would be left, as with ")" or "_x", there are no
// parents. Phones in the tree answer with their listed parents.
TEST(PhoneTree, ParentsOfLabelsNotInTheTree) {
  const struct {
    const char* symbol;
    std::vector<std::string> parents;
  } cases[] = {
      {"AA1", {"syllabic", "aa1"}}, {"aa1", {"aa"}},   {"t)", {"coda", "t"}},    {"x_y_z", {"x_y"}},
      {"_x", {}},                   {"x", {}},         {")", {}},                {"1", {}},
      {"p", {"bilabial", "stop"}},  {"root", {}},      {"Ab_1", {"syllabic", "ab_1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(data::defaultPhoneTree().parents(c.symbol), c.parents) << c.symbol;
}

TEST(PhoneTree, SymbolsInTheTreeAreNeverRewritten) {
  data::PhoneTree tree(treeText(R"(<phone symbol="root"/><phone symbol="A"><parent symbol="root"/></phone>)"));
  ASSERT_TRUE(tree.valid());
  // By the label rules "A" would be "syllabic" and "a". Being a phone of this tree, it keeps its
  // listed parent alone.
  EXPECT_EQ(tree.parents("A"), std::vector<std::string>{"root"});
  EXPECT_FALSE(tree.isA("A", "syllabic"));
  EXPECT_TRUE(tree.isA("A", "root"));
  // A label derived from it is rewritten: "A2" is "syllabic" and "a2".
  EXPECT_EQ(tree.parents("A2"), (std::vector<std::string>{"syllabic", "a2"}));
}

// A parent that names no phone gives a warning, not a refusal, and its name goes on through the
// label rules. "zz1" becomes "zz", which is a phone under "vowel", and so "q" is a vowel.
TEST(PhoneTree, ParentThatNamesNoPhoneStaysByName) {
  test::CapturedLog log;
  data::PhoneTree tree(treeText(R"(<phone symbol="root"/>
      <phone symbol="vowel"><parent symbol="root"/></phone>
      <phone symbol="zz"><parent symbol="vowel"/></phone>
      <phone symbol="q"><parent symbol="root"/><parent symbol="zz1"/></phone>)"));
  ASSERT_TRUE(tree.valid());
  EXPECT_EQ(tree.parents("q"), (std::vector<std::string>{"root", "zz1"}));
  EXPECT_TRUE(tree.isA("q", "vowel"));
  EXPECT_NE(log.finish().find("parent \"zz1\" of \"q\" names no phone"), std::string::npos);
}

TEST(PhoneTree, DerivedSymbolsThatLeadBackEnd) {
  // "aa1" is a kind of "AA1", which derives from "aa1" again.
  data::PhoneTree tree(treeText(
      R"(<phone symbol="root"/><phone symbol="aa1"><parent symbol="root"/><parent symbol="AA1"/></phone>)"));
  ASSERT_TRUE(tree.valid());
  // The path runs from "aa1" to "AA1" and from there to "syllabic" and back to "aa1". The search
  // has to notice symbols it has already met.
  EXPECT_TRUE(tree.isA("aa1", "syllabic"));
  // No "vowel" exists in this tree, so the answer comes after the whole loop has been searched.
  EXPECT_FALSE(tree.isA("AA1", "vowel"));
  // Long labels are classified without building every derived symbol.
  EXPECT_TRUE(data::defaultPhoneTree().isA("a" + std::string(1000, '1'), "vowel"));
  // The "a" makes this label one character longer than kMaxSymbol. Such a label is not classified
  // at all, though the same rule for digits would lead to "a" and "vowel".
  EXPECT_FALSE(data::defaultPhoneTree().isA("a" + std::string(data::PhoneTree::kMaxSymbol, '1'), "vowel"));
}

TEST(PhoneTree, SharedAncestorsAreAskedOnce) {
  // Sixty levels of two phones, each a kind of both phones of the level
  // above: 2^60 paths lead from the bottom to the root.
  std::string phones = R"(<phone symbol="root"/><phone symbol="a0"><parent symbol="root"/></phone>)"
                       R"(<phone symbol="b0"><parent symbol="root"/></phone>)";
  // Level 0 is written by hand above because its parent is the root; the loop adds levels 1 to 59.
  for (int level = 1; level < 60; ++level) {
    const std::string above = std::to_string(level - 1);
    for (const char* side : {"a", "b"}) {
      phones += "<phone symbol=\"" + std::string(side) + std::to_string(level) + "\"><parent symbol=\"a" + above +
                "\"/><parent symbol=\"b" + above + "\"/></phone>";
    }
  }
  data::PhoneTree tree(treeText(phones));
  ASSERT_TRUE(tree.valid());
  EXPECT_TRUE(tree.isA("a59", "root"));
  // The negative answer is the costly one: it cannot stop at a match and must visit every
  // ancestor. Asking each node once takes about 120 steps, while following every path would not
  // end in practice.
  EXPECT_FALSE(tree.isA("a59", "vowel"));
  EXPECT_NE(tree.find("b59"), nullptr);
}

// The tables of limits go one past the allowed number. A parent that names no phone still counts
// as a parent, so a tree whose single phone has such a parent has no root. In the cycle cases a
// root is present, so the cycle itself is what gets refused.
TEST(PhoneTree, RefusesTreesItCannotBuild) {
  std::string manyParents;
  for (std::size_t i = 0; i <= data::PhoneTree::kMaxParents; ++i) manyParents += R"(<parent symbol="root"/>)";
  std::string manyPhones;
  for (std::size_t i = 0; i <= data::PhoneTree::kMaxPhones; ++i) manyPhones += "<phone symbol=\"" + std::to_string(i) + "\"/>";
  const struct {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"empty text", "", "no root element"},
      {"no phones", "<phones/>", "no phone without parents"},
      {"every phone has a parent", treeText(R"(<phone symbol="a"><parent symbol="x"/></phone>)"),
       "no phone without parents"},
      {"phone without symbol", treeText(R"(<phone symbol="root"/><phone/>)"), "a phone without a symbol"},
      {"parent without symbol", treeText(R"(<phone symbol="root"/><phone symbol="a"><parent/></phone>)"),
       "a parent of \"a\" without a symbol"},
      {"own parent", treeText(R"(<phone symbol="root"/><phone symbol="a"><parent symbol="a"/></phone>)"),
       "form a cycle"},
      {"cycle of two",
       treeText(R"(<phone symbol="root"/><phone symbol="a"><parent symbol="root"/><parent symbol="b"/></phone>
                   <phone symbol="b"><parent symbol="a"/></phone>)"),
       "form a cycle"},
      {"too many parents", treeText("<phone symbol=\"root\"/><phone symbol=\"a\">" + manyParents + "</phone>"),
       "more than 16 parents"},
      {"too many phones", treeText(manyPhones), "more than 65536 phones"},
  };
  for (const auto& c : cases) {
    test::CapturedLog log;
    data::PhoneTree tree(c.text);
    EXPECT_FALSE(tree.valid()) << c.what;
    // Refusal is complete: phones read before the error are not kept, so even texts that define
    // "root" do not find it.
    EXPECT_EQ(tree.root(), nullptr) << c.what;
    EXPECT_EQ(tree.find("root"), nullptr) << c.what;
    // A refused tree still answers by the rules for labels.
    EXPECT_TRUE(tree.isA("x1", "x")) << c.what;
    EXPECT_NE(log.finish().find(c.reason), std::string::npos) << c.what << ": " << log.finish();
  }
}

TEST(PhoneTree, LoadsThroughTheResourceManager) {
  test::SeriesFiles files;
  auto tree = files.load<data::PhoneTree>(
      "speech.phone_tree",
      treeText(R"(<phone symbol="all"/><other symbol="quiet"><parent symbol="all"/></other>)"));
  ASSERT_NE(tree, nullptr);
  // Every sibling after the first "phone" counts, whatever its name.
  EXPECT_TRUE(tree->isA("quiet", "all"));
  // The extension is given without its dot.
  EXPECT_EQ(tree->path().extension(), "phone_tree");
  // Built directly, a refused tree is an object whose valid() is false. Loaded through the manager
  // it becomes null, so callers there test the pointer.
  EXPECT_EQ(files.load<data::PhoneTree>("broken.phone_tree", "<phones><phone/></phones>"), nullptr);
}

}  // namespace
}  // namespace pavilion
