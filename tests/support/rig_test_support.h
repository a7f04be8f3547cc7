#pragma once
// Building rig nodes from XML text in tests.

#include <memory>
#include <stdexcept>
#include <string>

#include <tinyxml2.h>

#include "rig/nodes/control_node.h"
#include "rig/nodes/control_node_factory.h"
#include "rig/control_rig_root.h"
#include "rig/nodes/scalar.h"
#include "rig/nodes/vector.h"

namespace pavilion::test {

// The node the factory builds from the document's root element (null when
// the factory does not know it).
inline std::unique_ptr<ControlNode> buildNode(const std::string& xml) {
  tinyxml2::XMLDocument document;
  if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) throw std::runtime_error("bad test XML: " + xml);
  return ControlNodeFactory::instance()->create(*document.RootElement());
}

inline std::unique_ptr<ControlRigRoot> buildRig(const std::string& xml) {
  std::unique_ptr<ControlNode> node = buildNode(xml);
  auto* root = dynamic_cast<ControlRigRoot*>(node.get());
  if (root == nullptr) throw std::runtime_error("not a rig: " + xml);
  (void)node.release();
  return std::unique_ptr<ControlRigRoot>(root);
}

inline std::string toText(const ControlNode& node) {
  tinyxml2::XMLDocument document;
  document.InsertEndChild(node.toXml(document));
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  return printer.CStr();
}

// Evaluates a node in a new generation.
inline void evaluate(ControlNode& node) {
  node.advanceGeneration();
  node.update();
}

inline Scalar& scalarAt(ControlNode& from, const std::string& path) {
  auto* scalar = from.resolveAs<Scalar>(path);
  if (scalar == nullptr) throw std::runtime_error("no scalar at " + path);
  return *scalar;
}

inline Vector& vectorAt(ControlNode& from, const std::string& path) {
  auto* vector = from.resolveAs<Vector>(path);
  if (vector == nullptr) throw std::runtime_error("no vector at " + path);
  return *vector;
}

}  // namespace pavilion::test
