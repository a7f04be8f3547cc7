// Loading the rig a sender ships in its decoding configuration, and
// refusing, with a reason, what is not one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Serializer.pb.h"
#include "transport/shipped_rig.h"
#include "rig/control_rig.h"
#include "support/archive_builder.h"
#include "support/face_rig.h"
#include "support/log_capture.h"

namespace pavilion::test {
namespace {

// Puts the elements into the message's data entries in order. With an empty list no entry is
// added, which differs from one empty entry; the refusal cases below use both.
std::string rigMessage(const std::vector<std::string>& elements) {
  Serializer::ControlRig message;
  for (const std::string& element : elements) message.add_data(element);
  return message.SerializeAsString();
}

// The iterator pair copies by length, so zero bytes inside the archive survive.
std::string archiveBytes(const ArchiveEntries& entries) {
  const std::vector<std::uint8_t> bytes = buildArchive(entries);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ShippedRig, LoadsTheRigOfTheArchive) {
  rig::registerControlRigType();
  const std::string message = rigMessage({archiveBytes({{"face.ctr", faceRigXml({"jaw_open"}, 1)}})});
  // The marker text shows that a successful load leaves the caller's reason as it was.
  std::string reason = "untouched";
  std::unique_ptr<rig::ControlRig> rig = transport::loadShippedRig(message, &reason);
  // Stops the test on null, because the muscle lookup below dereferences the rig.
  ASSERT_NE(rig, nullptr) << reason;
  EXPECT_EQ(reason, "untouched");
  EXPECT_NE(rig->findMuscle("jaw_open"), nullptr);
}

TEST(ShippedRig, RefusesWhatIsNotARigWithAReason) {
  rig::registerControlRigType();
  struct Case {
    const char* name;
    std::string message;
    const char* reason;
  };
  // The cases run from the outermost layer inwards: message, archive, archive entry, rig content.
  // In the first, all three bytes have the varint continuation bit set, so the field tag never
  // ends and parsing fails.
  const Case cases[] = {
      {"not a message", std::string("\xff\xff\xff", 3), "the rig message does not parse"},
      {"no archive", rigMessage({}), "the rig message carries no archive"},
      {"empty archive", rigMessage({""}), "the rig message carries no archive"},
      {"not an archive", rigMessage({"these are notes, not an archive"}), "is not a readable archive"},
      {"no rig", rigMessage({archiveBytes({{"notes.txt", "hello"}})}), "holds no control rig (*.ctr)"},
      {"not a rig", rigMessage({archiveBytes({{"face.ctr", "<engine pavilion_version=\"33\"/>"}})}),
       "of the rig message does not load"},
  };
  for (const Case& c : cases) {
    // A fresh capture in each pass ties the logged text to this case.
    CapturedLog log;
    std::string reason;
    EXPECT_EQ(transport::loadShippedRig(c.message, &reason), nullptr) << c.name;
    // The expected text is a fragment, so the full reason may say more around it.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    EXPECT_NE(log.finish().find(c.reason), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace pavilion::test
