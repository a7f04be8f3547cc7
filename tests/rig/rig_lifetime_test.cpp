// Listeners learn of every rig's destruction, also of a rig that a static
// object holds until the process exits (after the library's own statics).

#include "rig/rig_lifetime.h"

#include <gtest/gtest.h>

#include <memory>

#include "rig/control_rig.h"

namespace pavilion {
namespace {

// Constructed before any test runs, so destroyed after every static made
// later, the listeners' among them.
std::unique_ptr<rig::ControlRig> g_heldUntilExit;

TEST(RigLifetime, ListenersHearOfEachDestroyedRigUntilRemoved) {
  int heard = 0;
  const rig::ControlRig* last = nullptr;
  const std::size_t id = rig::addRigDestroyedListener([&](const rig::ControlRig& rig) {
    ++heard;
    last = &rig;
  });
  auto rig = std::make_unique<rig::ControlRig>();
  const rig::ControlRig* address = rig.get();
  rig.reset();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(last, address);
  rig::removeRigDestroyedListener(id);
  rig::ControlRig{};
  EXPECT_EQ(heard, 1);
}

TEST(RigLifetime, ARigHeldByAStaticObjectIsDestroyedAtExitSafely) {
  // The sanitizer build reports a use after free at exit if the listeners
  // are gone before this rig.
  g_heldUntilExit = std::make_unique<rig::ControlRig>();
  SUCCEED();
}

}  // namespace
}  // namespace pavilion
