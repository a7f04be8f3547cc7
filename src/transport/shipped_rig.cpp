/*
 * Unpacks a control rig from a serialised message: the message is parsed, its first data element
 * is opened as an archive, and the first match for a rig file is loaded from it. Each stage runs
 * only if the one before succeeded, and each failure leaves through refuse with its own text.
 */
#include "transport/shipped_rig.h"

#include "Serializer.pb.h"
#include "codecs/message_parsing.h"
#include "resources/resource_archive.h"
#include "resources/resource_manager.h"
#include "rig/control_rig.h"
#include "transport/log_categories.h"

namespace pavilion::transport {

namespace {

// Returns null as a rig pointer, so a failed check can log, fill in the optional reason and leave
// in one statement.
std::unique_ptr<rig::ControlRig> refuse(const std::string& text, std::string* reason) {
  PAV_LOG_TO(kPlayerLog, Error) << text;
  if (reason != nullptr) *reason = text;
  return nullptr;
}

}  // namespace

std::unique_ptr<rig::ControlRig> loadShippedRig(std::string_view rigMessage, std::string* reason) {
  Serializer::ControlRig message;
  if (!codecs::parseCompleteMessage(message, rigMessage))
    return refuse("the rig message does not parse", reason);
  if (message.data_size() == 0 || message.data(0).empty())
    return refuse("the rig message carries no archive", reason);
  const std::string& bytes = message.data(0);
  // The archive is given a pointer into message, which stays in scope until the function returns.
  auto archive = std::make_shared<resources::ResourceArchive>(bytes.data(), bytes.size(), resources::kShippedRigLimits);
  if (!archive->readerOpen()) return refuse("the rig message's archive is not a readable archive", reason);

  resources::ResourceSet resources;
  resources.add(archive);
  const resources::BuildContext context(std::move(resources));
  const resources::ResourcePath found = context.find("*.ctr");
  // Nothing is loaded without a match, so the next check can report a missing rig apart from one
  // that fails to load.
  std::unique_ptr<rig::ControlRig> rig = found.exists() ? context.load<rig::ControlRig>(found) : nullptr;
  if (!found.exists()) return refuse("the rig message's archive holds no control rig (*.ctr)", reason);
  // A rig object alone is not enough: it must also report itself valid and have a root node.
  if (!rig || !rig->valid() || rig->root() == nullptr)
    return refuse("the control rig " + found.fullName() + " of the rig message does not load", reason);
  return rig;
}

}  // namespace pavilion::transport
