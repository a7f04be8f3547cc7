#pragma once
// Three scalars x, y, z under one node, optionally copied from a source
// vector.

#include <array>
#include <string>

#include <Eigen/Core>

#include "rig/nodes/control_node.h"
#include "rig/nodes/node_ports.h"
#include "rig/nodes/scalar.h"

namespace pavilion::rig {

class Vector : public ControlNode {
 public:
  Vector();

  Scalar* x() const { return ports_.at(0) != nullptr ? &ports_.get<Scalar>(0) : nullptr; }
  Scalar* y() const { return ports_.at(1) != nullptr ? &ports_.get<Scalar>(1) : nullptr; }
  Scalar* z() const { return ports_.at(2) != nullptr ? &ports_.get<Scalar>(2) : nullptr; }
  bool complete() const { return ports_.complete(); }
  // The three values (a missing component reads 0).
  Eigen::Array3d value() const;
  // The ordinary write of each component (set components keep their values).
  void set(const Eigen::Array3d& value);
  // The rest values of the three components.
  Eigen::Array3d rest() const;

  Vector* source() const { return source_; }
  const std::string& sourcePath() const { return sourcePath_; }
  void setSourcePath(std::string path) { sourcePath_ = std::move(path); }

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  std::unique_ptr<ControlNode> cloneSelf() const override;
  void bindChildren() override;
  void link() override;
  void unlinkInput(ControlNode* node) override;
  void replaceInput(ControlNode* oldInput, ControlNode* newInput) override;
  void setParentDriven() override;
  bool isParentDriven() const override;

  static const std::array<PortSpec, 3> kPorts;

 protected:
  Vector(const Vector& other);

  void evaluate() override;
  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  NodePorts ports_{kPorts};
  NodeRef<Vector> source_;
  std::string sourcePath_;
};

}  // namespace pavilion::rig
