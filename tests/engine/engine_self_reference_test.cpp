// An engine configuration that names, as one of its filters, a resource that
// resolves back to the engine itself is refused with a logged reason instead
// of recursing until the stack runs out.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/archive_builder.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

TEST(EngineSelfReference, FilterNamingTheEngineItselfIsRefused) {
  TestTypes types;
  // "" and "*" become the patterns "*." and "*.*", which match every entry;
  // "engine" becomes "*.engine".
  for (const char* type : {"", "*", "engine"}) {
    resources::ResourceManager::instance()->addGroup(
        archiveOf({{"test.m.engine", EngineConfig{{type}, {}}.xml()}}));
    CapturedLog log;
    EXPECT_EQ(resources::ResourceManager::instance()->load<engine::Engine>("*.m.engine"), nullptr) << type;
    EXPECT_NE(log.finish().find("Loading of test.m.engine refused: it is already being built"),
              std::string::npos)
        << type << "\n"
        << log.finish();
    resources::ResourceManager::instance()->clearGroups();
  }
}

}  // namespace
}  // namespace pavilion::test
