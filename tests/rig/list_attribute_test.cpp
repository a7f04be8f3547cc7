#include "rig/nodes/list_attribute.h"

#include <gtest/gtest.h>

#include "support/comma_locale.h"

namespace pavilion {
namespace {

using Reals = std::vector<double>;

void expectListText() {
  // Every separator ends an item; empty items and words read as 0.
  EXPECT_EQ(rig::parseRealList("0.5, 1.25,\n-2e1\r\n,x,3.9kg"),
            (Reals{0.5, 1.25, 0.0, -20.0, 0.0, 0.0, 0.0, 3.9}));
  EXPECT_EQ(rig::parseRealList(""), Reals{});
  EXPECT_EQ(rig::joinRealList({0.5, -2.0, 1e-7}), "0.500000,-2.000000,0.000000");
  EXPECT_EQ(rig::joinExactRealList({0.1, -2.0}), "0.1,-2");
}

TEST(ListAttribute, RealListsReadAndWrite) { expectListText(); }

// A host with a decimal comma in its locale reads and writes the same rig
// files.
TEST(ListAttribute, RealListsIgnoreTheProcessLocale) {
  test::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << test::CommaLocale::kMissing;
  expectListText();
}

}  // namespace
}  // namespace pavilion
