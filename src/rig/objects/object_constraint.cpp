/*
 * Turns the weighted blend of several objects' world transforms into local values for one
 * constrained object. Paths read by load() or taken over by a copy stay plain text until link()
 * resolves them, which makes the sources inputs of this node and this node an input of the
 * constrained object. After that, compute() pulls each source's world matrix, blends the parts and
 * passes the result to the subclass's apply(). The static helpers there take a world position or
 * rotation back into the parent's space.
 */
#include "rig/objects/object_constraint.h"

#include <tinyxml2.h>

#include "resources/xml_attributes.h"
#include "rig/objects/constraint_blend.h"
#include "rig/objects/object.h"
#include "rig/nodes/scalar_array.h"
#include "rig/nodes/vector.h"

namespace pavilion::rig {

namespace {

// A missing vector counts as zero angles, which writeOrientation() turns into the identity
// rotation; an existing one is brought up to date before it is read.
Eigen::Vector3d currentValue(Vector* vector) {
  if (vector == nullptr) return Eigen::Vector3d::Zero();
  vector->update();
  return vector->value().matrix();
}

}  // namespace

ObjectConstraint::ObjectConstraint(std::string tag, std::span<const PortSpec> ports)
    : Function(std::move(tag), ports) {}

// Only paths are carried over: sources_ and constrained_ start empty in the copy, the state in
// which link() resolves them.
ObjectConstraint::ObjectConstraint(const ObjectConstraint& other)
    : Function(other), constrainedPath_(other.constrained_ != nullptr ? other.constrained_->rootedPath() : other.constrainedPath_) {
  // The copy resolves its sources again inside its own tree.
  if (other.sources_.empty()) {
    sourcePaths_ = other.sourcePaths_;
  } else {
    for (const Object* source : other.sources_) sourcePaths_.push_back(source->rootedPath());
  }
}

void ObjectConstraint::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  Function::load(element, context);
  if (element == nullptr) return;
  constrainedPath_ = resources::readStringAttribute(element, "constrained_object", "");
  if (const tinyxml2::XMLElement* list = element->FirstChildElement("source_objects")) {
    for (const tinyxml2::XMLElement* source = list->FirstChildElement("object"); source != nullptr;
         source = source->NextSiblingElement("object")) {
      std::string path = resources::readStringAttribute(source, "path", "");
      if (!path.empty()) sourcePaths_.push_back(std::move(path));
    }
  }
}

void ObjectConstraint::link() {
  Function::link();
  // Resolving only while the list is empty keeps a repeated link() from adding the same sources
  // and inputs twice.
  if (sources_.empty()) {
    for (const std::string& path : sourcePaths_) {
      if (auto* source = resolveAs<Object>(path)) {
        sources_.push_back(source);
        addInput(source);
      }
    }
  }
  if (constrained_ == nullptr && !constrainedPath_.empty()) {
    if (auto* object = resolveAs<Object>(constrainedPath_)) {
      constrained_ = object;
      object->addConstraint(this);
    }
  }
  // compute() clears parts_ without giving up this capacity, so refilling it for each evaluation
  // needs no new allocation.
  parts_.reserve(sources_.size());
}

void ObjectConstraint::unlinkInput(ControlNode* node) {
  Function::unlinkInput(node);
  std::vector<Object*>& list = sources_.get();
  // Only addresses are compared, so this step does not read the node, which may already be partly
  // destroyed.
  std::erase_if(list, [node](Object* source) { return static_cast<ControlNode*>(source) == node; });
}

std::vector<Object*> ObjectConstraint::sources() const { return sources_.get(); }

ScalarArray& ObjectConstraint::weights() const { return port<ScalarArray>(0); }

Object* ObjectConstraint::constrained() const {
  // The constrained object depends on this constraint for as long as it
  // exists; a destroyed one has left the dependents.
  if (constrained_ == nullptr || dependents().count(constrained_.get()) == 0) return nullptr;
  return constrained_;
}

tinyxml2::XMLElement* ObjectConstraint::toXml(tinyxml2::XMLDocument& document) const {
  tinyxml2::XMLElement* element = Function::toXml(document);
  const Object* object = constrained();
  const std::string path = object != nullptr ? object->rootedPath() : constrainedPath_;
  if (!path.empty()) resources::writeStringAttribute(element, "constrained_object", path);
  // The stored paths are the fallback: a constraint that has not been linked writes back the paths
  // it loaded.
  std::vector<std::string> paths = sourcePaths_;
  if (!sources_.empty()) {
    paths.clear();
    for (const Object* source : sources_) paths.push_back(source->rootedPath());
  }
  if (!paths.empty()) {
    tinyxml2::XMLElement* list = document.NewElement("source_objects");
    for (const std::string& sourcePath : paths) {
      tinyxml2::XMLElement* source = document.NewElement("object");
      resources::writeStringAttribute(source, "path", sourcePath);
      list->InsertEndChild(source);
    }
    element->InsertFirstChild(list);
  }
  return element;
}

TransformParts ObjectConstraint::sourceTransform(std::size_t, Object& source) {
  return decomposeTransform(source.worldMatrix());
}

void ObjectConstraint::compute() {
  Object* object = constrained();
  if (object == nullptr || sources_.empty()) return;
  parts_.clear();
  // Entry j is blended with weight j, so parts_ must keep the order of sources_. The default
  // sourceTransform() goes through worldMatrix(), which evaluates the source and its parents
  // first.
  for (std::size_t j = 0; j < sources_.size(); ++j) parts_.push_back(sourceTransform(j, *sources_[j]));
  const std::optional<TransformParts> blend = blendTransforms(parts_, weights().values());
  if (blend) apply(*blend, *object);
}

ObjectConstraint::ParentFrame ObjectConstraint::parentFrame(Object& constrained) {
  ParentFrame frame;
  frame.matrix = constrained.parentWorldMatrix();
  frame.parts = decomposeTransform(frame.matrix);
  return frame;
}

void ObjectConstraint::writePosition(Vector& output, const ParentFrame& parent, const Eigen::Vector3d& world) {
  // The appended 1 lets the parent's translation take part. With a parent at x = 10 and scale 2, a
  // world x of 14 becomes (14 - 10) / 2 = 2.
  const Eigen::Vector4d local = inverseTransform(parent.matrix) * world.homogeneous();
  output.set(local.head<3>().array());
}

void ObjectConstraint::writeOrientation(Vector& output, Object& constrained, const ParentFrame& parent,
                                        const Eigen::Quaterniond& target) {
  // The world rotation is parent * joint orientation * orientation * rotation axis, so the outer
  // factors are divided out on their own sides to leave the orientation. With a parent turned 30
  // degrees about Z, a target of 90 about Z and both other vectors zero, the result is 60 about Z.
  const Eigen::Quaterniond jointOrientation =
      eulerToQuaternion(currentValue(constrained.jointOrientation()), RotationOrder::XYZ);
  const Eigen::Quaterniond rotationAxis =
      eulerToQuaternion(currentValue(constrained.rotationAxis()), constrained.rotationOrder());
  const Eigen::Quaterniond local = inverseRotation(jointOrientation) * inverseRotation(parent.parts.rotation) * target *
                                   inverseRotation(rotationAxis);
  output.set(quaternionToEuler(local, constrained.rotationOrder()).array());
}

}  // namespace pavilion::rig
