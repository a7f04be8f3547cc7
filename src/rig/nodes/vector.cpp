/*
 * Groups three scalar ports into one value that is read and written as an Eigen array, and lets it
 * follow another vector. load() only records the source's path; link() later resolves it into a
 * pointer and an input, and evaluate() then copies the source's value through set(). Once linked,
 * copying and saving take the path from the pointer, not from the stored text. A port may be
 * unbound, so the loops test for null before they touch a component.
 */
#include "rig/nodes/vector.h"

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/xml_attributes.h"
#include "rig/nodes/source_chain.h"

namespace pavilion::rig {

const std::array<PortSpec, 3> Vector::kPorts = {
    port<Scalar>("x", "scalar", PortDefault::Inherit),
    port<Scalar>("y", "scalar", PortDefault::Inherit),
    port<Scalar>("z", "scalar", PortDefault::Inherit),
};

Vector::Vector() : ControlNode("vector") {}

// The copy holds its source as a path only and stays unlinked until link() runs on it. A linked
// source gives its present rooted path, which still fits after a rename or move.
Vector::Vector(const Vector& other)
    : ControlNode(other),
      ports_(other.ports_),
      sourcePath_(other.source_ != nullptr ? other.source_->rootedPath() : other.sourcePath_) {}

std::unique_ptr<ControlNode> Vector::cloneSelf() const { return std::unique_ptr<ControlNode>(new Vector(*this)); }

Eigen::Array3d Vector::value() const {
  Eigen::Array3d v = Eigen::Array3d::Zero();
  for (int i = 0; i < 3; ++i) {
    if (ports_.at(i) != nullptr) v[i] = ports_.get<Scalar>(i).value();
  }
  return v;
}

Eigen::Array3d Vector::rest() const {
  Eigen::Array3d v = Eigen::Array3d::Zero();
  for (int i = 0; i < 3; ++i) {
    if (ports_.at(i) != nullptr) v[i] = ports_.get<Scalar>(i).rest();
  }
  return v;
}

void Vector::set(const Eigen::Array3d& value) {
  for (int i = 0; i < 3; ++i) {
    if (ports_.at(i) != nullptr) ports_.get<Scalar>(i).set(value[i]);
  }
}

void Vector::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  ControlNode::load(element, context);
  if (element != nullptr) sourcePath_ = resources::readStringAttribute(element, "source", "");
  ports_.load(*this, element, context);
}

void Vector::bindChildren() { ports_.bind(*this); }

void Vector::writeAttributes(tinyxml2::XMLElement* element) const {
  // An unresolved source keeps its loaded text, so saving does not lose it.
  const std::string path = source_ != nullptr ? source_->rootedPath() : sourcePath_;
  if (!path.empty()) resources::writeStringAttribute(element, "source", path);
}

void Vector::link() {
  ControlNode::link();
  // A second call returns here once a source is linked, so the input is not added twice.
  if (sourcePath_.empty() || source_ != nullptr) return;
  auto* target = resolveAs<Vector>(sourcePath_);
  if (target == nullptr) return;
  // With A already following B, letting B follow A would make each wait for the other's value; B
  // then stays unlinked and keeps its own components.
  if (sourceChainReaches<Vector>(target, this)) {
    PAV_LOG(Error) << "Source forms a cycle: " << path() << " -> " << sourcePath_;
    return;
  }
  source_ = target;
  addInput(target);
  // The source writes the components through their ordinary write, which a
  // set component ignores: they become driven, like a scalar with a source.
  for (int i = 0; i < 3; ++i) {
    if (ports_.at(i) != nullptr && ports_.get<Scalar>(i).mode() == ScalarMode::Set) {
      ports_.get<Scalar>(i).setMode(ScalarMode::Driven);
    }
  }
}

void Vector::unlinkInput(ControlNode* node) {
  ControlNode::unlinkInput(node);
  if (node == source_) source_ = nullptr;
}

void Vector::replaceInput(ControlNode* oldInput, ControlNode* newInput) {
  const bool wasSource = oldInput == source_;
  ControlNode::replaceInput(oldInput, newInput);
  // The cast gives null when the new input is not a Vector, and evaluate() then copies nothing.
  if (wasSource) source_ = dynamic_cast<Vector*>(newInput);
}

void Vector::setParentDriven() {
  ControlNode::setParentDriven();
  for (int i = 0; i < 3; ++i) {
    if (ports_.at(i) != nullptr) ports_.get<Scalar>(i).setParentDriven();
  }
}

bool Vector::isParentDriven() const {
  // One missing component, or one that is not parent-driven, is enough to make the whole vector
  // count as not parent-driven.
  if (!parentDriven() || source_ != nullptr) return false;
  for (int i = 0; i < 3; ++i) {
    if (ports_.at(i) == nullptr || !ports_.get<Scalar>(i).isParentDriven()) return false;
  }
  return true;
}

void Vector::evaluate() {
  if (source_ != nullptr) set(source_->value());
}

}  // namespace pavilion::rig
