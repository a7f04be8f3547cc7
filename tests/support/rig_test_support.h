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
inline std::unique_ptr<rig::ControlNode> buildNode(const std::string& xml) {
  tinyxml2::XMLDocument document;
  if (document.Parse(xml.c_str()) != tinyxml2::XML_SUCCESS) throw std::runtime_error("bad test XML: " + xml);
  return rig::ControlNodeFactory::instance()->create(*document.RootElement());
}

inline std::unique_ptr<rig::ControlRigRoot> buildRig(const std::string& xml) {
  std::unique_ptr<rig::ControlNode> node = buildNode(xml);
  auto* root = dynamic_cast<rig::ControlRigRoot*>(node.get());
  if (root == nullptr) throw std::runtime_error("not a rig: " + xml);
  (void)node.release();
  return std::unique_ptr<rig::ControlRigRoot>(root);
}

inline std::string toText(const rig::ControlNode& node) {
  tinyxml2::XMLDocument document;
  document.InsertEndChild(node.toXml(document));
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  return printer.CStr();
}

// Evaluates a node in a new generation.
inline void evaluate(rig::ControlNode& node) {
  node.advanceGeneration();
  node.update();
}

inline rig::Scalar& scalarAt(rig::ControlNode& from, const std::string& path) {
  auto* scalar = from.resolveAs<rig::Scalar>(path);
  if (scalar == nullptr) throw std::runtime_error("no scalar at " + path);
  return *scalar;
}

inline rig::Vector& vectorAt(rig::ControlNode& from, const std::string& path) {
  auto* vector = from.resolveAs<rig::Vector>(path);
  if (vector == nullptr) throw std::runtime_error("no vector at " + path);
  return *vector;
}

}  // namespace pavilion::test
