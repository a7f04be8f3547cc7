#pragma once
// A function that evaluates a rational B-spline curve at the parameter "u"
// and writes the point to "output". The curve (degree, knots, control points
// already multiplied by their weights) is fixed in the rig file.

#include <array>
#include <vector>

#include <Eigen/Core>

#include "rig/functions/function.h"

namespace pavilion::rig {

class NurbsCurve final : public Cloneable<NurbsCurve, Function> {
 public:
  NurbsCurve();

  int degree() const { return degree_; }
  const std::vector<double>& knots() const { return knots_; }
  const std::vector<Eigen::Vector4d>& controlPoints() const { return controlPoints_; }

  void load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) override;
  tinyxml2::XMLElement* toXml(tinyxml2::XMLDocument& document) const override;

  static const std::array<PortSpec, 2> kPorts;

 protected:
  // A parameter outside the curve, or a curve that cannot be evaluated,
  // leaves the output as it was.
  void compute() override;
  void writeAttributes(tinyxml2::XMLElement* element) const override;

 private:
  std::vector<Eigen::Vector4d> controlPoints_;
  std::vector<double> knots_;
  int degree_ = 0;
  // The points one evaluation combines, sized at load.
  std::vector<Eigen::Vector4d> work_;
};

}  // namespace pavilion::rig
