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
std::unique_ptr<ControlRig> g_heldUntilExit;

TEST(RigLifetime, ListenersHearOfEachDestroyedRigUntilRemoved) {
  int heard = 0;
  const ControlRig* last = nullptr;
  const std::size_t id = addRigDestroyedListener([&](const ControlRig& rig) {
    ++heard;
    last = &rig;
  });
  auto rig = std::make_unique<ControlRig>();
  const ControlRig* address = rig.get();
  rig.reset();
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(last, address);
  removeRigDestroyedListener(id);
  ControlRig{};
  EXPECT_EQ(heard, 1);
}

TEST(RigLifetime, ARigHeldByAStaticObjectIsDestroyedAtExitSafely) {
  // The sanitizer build reports a use after free at exit if the listeners
  // are gone before this rig.
  g_heldUntilExit = std::make_unique<ControlRig>();
  SUCCEED();
}

}  // namespace
}  // namespace pavilion
