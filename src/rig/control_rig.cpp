/*
 * Wraps a control rig tree as a component that is loaded from and saved to an XML resource. The
 * default constructor reads the document and builds the tree through the node factory; the other
 * constructor takes a finished root. The root may be null, and then the calls passed on to it do
 * nothing or return an empty or null result.
 */
#include "rig/control_rig.h"

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/resource_manager.h"
#include "rig/base_rig.h"
#include "rig/nodes/control_node_factory.h"
#include "rig/control_rig_root.h"
#include "rig/muscles/muscle.h"
#include "rig/muscle_rig.h"

namespace pavilion::rig {

namespace {
constexpr int kClassCode = 25;
}

ControlRig::ControlRig() : factory_(ControlNodeFactory::instance()) {
  tinyxml2::XMLDocument document;
  if (loadXmlIfPresent(document, kMinimumVersion)) {
    const tinyxml2::XMLElement* element = document.RootElement();
    std::unique_ptr<ControlNode> node;
    if (element != nullptr && std::string_view(element->Name()) == "control_rig") node = factory_->create(*element);
    // Ownership moves to root_ only once the cast has succeeded; a node of another class stays
    // with its unique_ptr and is deleted.
    if (auto* root = dynamic_cast<ControlRigRoot*>(node.get())) {
      (void)node.release();
      root_.reset(root);
    } else {
      PAV_LOG(Error) << "ControlRig: " << path().fullName() << " is not a control rig document.";
      setValid(false);
    }
  }
  assignId();
  // "ctr" becomes the extension only when the path has none; otherwise it just joins the known
  // extensions.
  path().addExtension("ctr");
}

ControlRig::ControlRig(std::unique_ptr<ControlRigRoot> root)
    : root_(std::move(root)), factory_(ControlNodeFactory::instance()) {
  assignId();
  path().addExtension("ctr");
}

ControlRig::~ControlRig() {
  PAV_LOG(Debug) << "ControlRig destructor start";
  // The tree goes first, so its nodes are destroyed while this rig still holds the factory.
  root_.reset();
  factory_.reset();
  PAV_LOG(Debug) << "ControlRig destructor end";
}

resources::FileStatus ControlRig::save() {
  tinyxml2::XMLDocument document;
  // Without a root, an empty "control_rig" element is written, so the document still has a root
  // element to carry the version stamp.
  document.InsertEndChild(root_ != nullptr ? root_->toXml(document) : document.NewElement("control_rig"));
  return path().saveXml(document);
}

int ControlRig::minimumVersion() const { return kMinimumVersion; }

int ControlRig::classCode() const { return kClassCode; }

void ControlRig::update() {
  if (root_ != nullptr) root_->update();
}

void ControlRig::resetMuscles() {
  if (root_ != nullptr) root_->reset();
}

std::vector<Scalar*> ControlRig::muscles() const { return root_ != nullptr ? root_->muscles() : std::vector<Scalar*>{}; }

Muscle* ControlRig::findMuscle(std::string_view name) const {
  return root_ != nullptr ? root_->findMuscle(name) : nullptr;
}

BaseRig* ControlRig::baseRig() const { return root_ != nullptr ? root_->baseRig() : nullptr; }

MuscleRig* ControlRig::muscleRig() const { return root_ != nullptr ? root_->muscleRig() : nullptr; }

void registerControlRigType() {
  // A lambda without parameters selects the PlainFactory overload, as the rig takes no build
  // context. The constructor relies on the manager having set the build path before the factory
  // runs.
  resources::ResourceManager::registerType("ctr", [] { return std::unique_ptr<resources::Component>(new ControlRig()); });
}

}  // namespace pavilion::rig
