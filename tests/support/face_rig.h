#pragma once
// Rig files for tests and benchmarks: a face whose muscles (named by the
// caller, so that motion channels of those names drive them) each turn one
// jaw-like joint under the head and push one blend weight.
//
//   const std::string xml = faceRigXml({"jaw_open", "smile"}, 1);
//
// Output nodes with selection 0: "head" (a joint), "blend" (one weight per
// muscle, named "w<i>"), then the joints "j0" … (9 channels each); with
// selection 1: one node per muscle, its single channel the muscle's value.

#include <string>
#include <vector>

namespace pavilion::test {

// `joints` joints (at least 1); muscle i turns joint i mod joints by 20
// degrees about x per unit and moves weight w<i> by one per unit.
inline std::string faceRigXml(const std::vector<std::string>& muscles, int joints) {
  if (joints < 1) joints = 1;
  std::string xml = "<control_rig pavilion_version=\"33\">\n<muscle_rig name=\"muscle_rig\"><muscle_array name=\"muscles\">\n";
  for (std::size_t i = 0; i < muscles.size(); ++i) {
    const std::string joint = "j" + std::to_string(i % static_cast<std::size_t>(joints));
    xml += "<muscle name=\"" + muscles[i] + "\"><rotation target=\"/base_rig/scene/head/" + joint +
           "\" x=\"20\"/><translation target=\"/base_rig/scene/head/blend/weight/w" + std::to_string(i) +
           "\" translation=\"1\"/></muscle>\n";
  }
  xml += "</muscle_array></muscle_rig>\n<base_rig name=\"base_rig\"><object name=\"scene\"><object name=\"head\" "
         "joint=\"true\">\n";
  for (int j = 0; j < joints; ++j) {
    xml += "<object name=\"j" + std::to_string(j) +
           "\" deformer=\"true\"><vector name=\"orientation\"><scalar name=\"x\" free=\"true\"/>"
           "<scalar name=\"y\" free=\"true\"/><scalar name=\"z\" free=\"true\"/></vector></object>\n";
  }
  xml += "<scalar_array name=\"blend\"><scalar_array name=\"weight\">";
  for (std::size_t i = 0; i < muscles.size(); ++i) xml += "<scalar name=\"w" + std::to_string(i) + "\" free=\"true\"/>";
  xml += "</scalar_array></scalar_array>\n</object></object></base_rig>\n</control_rig>\n";
  return xml;
}

// "m0", "m1", … : channel and muscle names of a face-sized rig.
inline std::vector<std::string> numberedNames(const std::string& prefix, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

}  // namespace pavilion::test
