#pragma once
// The base of the constraints: functions that set an object's position,
// orientation or scale from the weighted blend of other objects' world
// transforms. The sources are named by paths under "source_objects", the
// constrained object by "constrained_object"; the weights are the port
// "weights" (a source beyond its end weighs 1).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rig/functions/function.h"
#include "rig/objects/transform_math.h"

namespace pavilion::rig {

class Object;
class ScalarArray;
class Vector;

class ObjectConstraint : public Function {
 public:
  const std::vector<std::string>& sourcePaths() const { return sourcePaths_; }
  const std::string& constrainedPath() const { return constrainedPath_; }
  // The sources that resolved and still exist, in order.
  std::vector<Object*> sources() const;
  // The constrained object; null when it did not resolve or is gone.
  Object* constrained() const;
  ScalarArray& weights() const;

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  // Resolves the sources (unresolvable ones are skipped) as inputs, and
  // registers with the constrained object, which then depends on this.
  void link() override;
  void unlinkInput(ControlNode* node) override;
  // Adds the resolved paths: "constrained_object" and "source_objects".
  tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& document) const override;

 protected:
  // The first port must be the scalar array "weights".
  ObjectConstraint(std::string tag, std::span<const PortSpec> ports);
  ObjectConstraint(const ObjectConstraint& other);

  // Blends the sources and hands the result to `apply`; does nothing while
  // the constrained object or every source is missing, or no weight is
  // above 0.
  void compute() final;
  // The world transform source `index` contributes.
  virtual TransformParts sourceTransform(std::size_t index, Object& source);
  virtual void apply(const TransformParts& blend, Object& constrained) = 0;

  // What the constrained object sees of its parent: world matrix and parts.
  struct ParentFrame {
    Eigen::Matrix4d matrix;
    TransformParts parts;
  };
  static ParentFrame parentFrame(Object& constrained);
  // Writes a world position into the constrained object's parent space.
  static void writePosition(Vector& output, const ParentFrame& parent, const Eigen::Vector3d& world);
  // Writes the Euler angles (constrained object's order) that give the
  // constrained object the world rotation `target`:
  // q_JO^-1 * q_P^-1 * target * q_RA^-1.
  static void writeOrientation(Vector& output, Object& constrained, const ParentFrame& parent,
                               const Eigen::Quaterniond& target);

 private:
  std::vector<std::string> sourcePaths_;
  std::string constrainedPath_;
  NodeRefs<Object> sources_;
  NodeRef<Object> constrained_;
  // The sources' transforms of one evaluation, sized when linking.
  std::vector<TransformParts> parts_;
};

}  // namespace pavilion::rig
