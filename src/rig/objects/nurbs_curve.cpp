/*
 * Holds a curve's degree, knots and weighted control points, and maps the parameter port to a
 * point on the output port. load() reads the curve and sizes a work buffer, which compute() passes
 * to evaluateNurbs() so that evaluating does not have to allocate one. Saving is split:
 * writeAttributes() writes the degree and knots, toXml() adds the control point list, and both use
 * the names load() reads.
 */
#include "rig/objects/nurbs_curve.h"

#include <algorithm>
#include <string>

#include <tinyxml2.h>

#include "resources/xml_attributes.h"
#include "rig/nodes/list_attribute.h"
#include "rig/objects/nurbs_evaluation.h"
#include "rig/nodes/scalar.h"
#include "rig/nodes/vector.h"

namespace pavilion::rig {

const std::array<PortSpec, 2> NurbsCurve::kPorts = {pavilion::rig::port<Scalar>("u", "scalar"),
                                                    pavilion::rig::outputPort<Vector>("output", "vector")};

NurbsCurve::NurbsCurve() : Cloneable("nurbs_curve", kPorts) {}

void NurbsCurve::load(const tinyxml2::XMLElement* element, const NodeBuildContext& context) {
  Function::load(element, context);
  if (element == nullptr) return;
  degree_ = resources::readIntAttribute(element, "degree", 0);
  knots_ = parseRealList(resources::readStringAttribute(element, "knots", ""));
  if (const tinyxml2::XMLElement* list = element->FirstChildElement("control_points")) {
    for (const tinyxml2::XMLElement* point = list->FirstChildElement("control_point"); point != nullptr;
         point = point->NextSiblingElement("control_point")) {
      // The coordinates are stored as read, because they already include the weight. A missing w
      // reads 0, so such a point adds nothing to the weight sum.
      controlPoints_.emplace_back(resources::readRealAttribute(point, "x", 0.0), resources::readRealAttribute(point, "y", 0.0),
                                  resources::readRealAttribute(point, "z", 0.0), resources::readRealAttribute(point, "w", 0.0));
    }
  }
  // A degree above both counts can never be evaluated; a negative one, or
  // one near INT_MAX, is a damaged file.
  const std::size_t limit = std::max(knots_.size(), controlPoints_.size());
  // The sign is tested first because a negative int cast to size_t becomes a huge number. With 8
  // knots and 4 points the limit is 8: degree 3 passes, degree 9 is refused.
  if (degree_ < 0 || static_cast<std::size_t>(degree_) > limit) {
    refuse("degree " + std::to_string(degree_) + " out of range (0 to " + std::to_string(limit) +
           ", the number of knots or control points)");
    return;
  }
  // Degree 3 with 4 points needs min(4, 3 + 1) = 4 entries. Both numbers change only in load(), so
  // the size stays right.
  work_.resize(nurbsWorkSize(controlPoints_.size(), degree_));
}

void NurbsCurve::writeAttributes(tinyxml2::XMLElement* element) const {
  resources::writeIntAttribute(element, "degree", degree_);
  resources::writeStringAttribute(element, "knots", joinExactRealList(knots_));
}

tinyxml2::XMLElement* NurbsCurve::toXml(tinyxml2::XMLDocument& document) const {
  tinyxml2::XMLElement* element = Function::toXml(document);
  tinyxml2::XMLElement* list = document.NewElement("control_points");
  for (const Eigen::Vector4d& point : controlPoints_) {
    tinyxml2::XMLElement* item = document.NewElement("control_point");
    resources::writeRealAttribute(item, "x", point.x());
    resources::writeRealAttribute(item, "y", point.y());
    resources::writeRealAttribute(item, "z", point.z());
    resources::writeRealAttribute(item, "w", point.w());
    // The document owns what NewElement() returns; inserting only gives the element its place in
    // the tree.
    list->InsertEndChild(item);
  }
  element->InsertEndChild(list);
  return element;
}

void NurbsCurve::compute() {
  const std::optional<Eigen::Vector3d> point =
      evaluateNurbs(controlPoints_, knots_, degree_, port<Scalar>(0).value(), work_);
  // Skipping the write on an empty result also keeps non-finite points from reaching the output.
  if (point) port<Vector>(1).set(point->array());
}

}  // namespace pavilion::rig
