/*
 * Assembles the XML of a whole control rig by appending strings; nothing here parses or checks the
 * result. The small helpers return fragments, and the main function writes the muscles, then the
 * scene with its joints and weights, then the functions. These sections refer to each other only
 * by path, so a name changed in one place must be changed wherever a target or source spells it
 * out. Values run from muscles to joints and weights, through the functions, and back into output
 * joints and extra weights.
 */
#pragma once
// A rig file that uses every kind of node a character's rig has: muscles
// (rotations and translations, a bidirectional one with a negative
// component), joints under a head, the five constraints, a curve, scalar and
// vector functions over arrays, and a weight array. Its size is chosen by the
// caller, from a small test rig to a face-sized one.
//
//   const std::string xml = everyNodeRigXml(60, 30);
//
// Muscles are "m0", "m1", ... (give at least 3: m0 to m2 also drive the
// curve and the functions); they turn joint j<i mod joints> and push weight
// "w<i>" of the array /base_rig/scene/head/blend.

#include <string>

namespace pavilion::test {

namespace every_node_rig {

// Gives x and y a value and leaves z without one. Numbers pass through std::to_string, so x = 2 is
// written as "2.000000".
inline std::string freeVector(const char* name, double x = 0, double y = 0) {
  return std::string("<vector name=\"") + name + "\"><scalar name=\"x\" value=\"" + std::to_string(x) +
         "\" free=\"true\"/><scalar name=\"y\" value=\"" + std::to_string(y) +
         "\" free=\"true\"/><scalar name=\"z\" free=\"true\"/></vector>";
}

// Joint names are relative to the head, so "j0" becomes /base_rig/scene/head/j0.
inline std::string sources(std::initializer_list<const char*> joints) {
  std::string xml = "<source_objects>";
  for (const char* joint : joints) xml += std::string("<object path=\"/base_rig/scene/head/") + joint + "\"/>";
  return xml + "</source_objects>";
}

// The values are text and reach the XML exactly as written. The entries have no names, so only
// their order tells them apart.
inline std::string weights(std::initializer_list<const char*> values) {
  std::string xml = "<scalar_array name=\"weights\">";
  for (const char* value : values) xml += std::string("<scalar value=\"") + value + "\"/>";
  return xml + "</scalar_array>";
}

// An output joint whose vectors named in `driven` copy a function's port.
inline std::string drivenJoint(const char* name, std::initializer_list<std::pair<const char*, const char*>> driven) {
  // The second text of a pair is the function's name and its port: {"position", "curve/output"}
  // reads /base_rig/functions/curve/output.
  std::string xml = std::string("<object name=\"") + name + "\" joint=\"true\">";
  for (const auto& [vector, source] : driven) {
    xml += std::string("<vector name=\"") + vector + "\" source=\"/base_rig/functions/" + source + "\"/>";
  }
  return xml + "</object>";
}

}  // namespace every_node_rig

inline std::string everyNodeRigXml(int muscles, int joints) {
  using namespace every_node_rig;
  // The constraints and the vector sum name j0, j1 and j2 outright, so fewer joints would leave
  // those paths without a target. It also keeps the modulo below from dividing by zero.
  if (joints < 3) joints = 3;
  std::string xml = "<control_rig>\n<muscle_rig name=\"muscle_rig\"><muscle_array name=\"muscles\">\n";
  for (int i = 0; i < muscles; ++i) {
    // Muscles share joints once they outnumber them: with 30 joints, m1 and m31 both turn j1.
    const std::string joint = "/base_rig/scene/head/j" + std::to_string(i % joints);
    const std::string weight = "/base_rig/scene/head/blend/weight/w" + std::to_string(i);
    xml += "<muscle name=\"m" + std::to_string(i) + "\"" + (i % 4 == 3 ? " bidirectional=\"true\"" : "") + ">";
    // The modulo binds first, so x cycles through 20, 60, ... 260 and starts again at m7.
    xml += "<rotation target=\"" + joint + "\" x=\"" + std::to_string(20 + i % 7 * 40) + "\" y=\"10\"/>";
    xml += "<translation target=\"" + weight + "\" translation=\"1\"/>";
    // Uses the same test as the bidirectional attribute above, so m3, m7, m11 and so on get both;
    // keep the two conditions equal.
    if (i % 4 == 3) xml += "<translation target=\"" + joint + "/position/y\" translation=\"-2\" sign=\"false\"/>";
    xml += "</muscle>\n";
  }
  xml += "</muscle_array></muscle_rig>\n<base_rig name=\"base_rig\"><object name=\"scene\">"
         "<object name=\"head\" joint=\"true\">\n";
  for (int j = 0; j < joints; ++j) {
    // Joint j starts at x = j, y = 1, and the rotation order alternates, so both orders occur at
    // any size.
    xml += "<object name=\"j" + std::to_string(j) + "\" deformer=\"true\" rotation_order=\"" +
           (j % 2 == 0 ? "XYZ" : "ZXY") + "\">" + freeVector("position", j, 1) + freeVector("orientation") + "</object>\n";
  }
  // These joints read functions that appear later in the text. Each path must match a function
  // name written below.
  xml += drivenJoint("c_position", {{"position", "position/constrained_position"}}) +
         drivenJoint("c_orientation", {{"orientation", "orientation/constrained_orientation"}}) +
         drivenJoint("c_scale", {{"scale", "scale/constrained_scale"}}) +
         drivenJoint("c_pose", {{"position", "pose/constrained_position"}, {"orientation", "pose/constrained_orientation"}}) +
         drivenJoint("c_aim", {{"orientation", "aim/constrained_orientation"}}) +
         drivenJoint("c_curve", {{"position", "curve/output"}}) + drivenJoint("c_sum", {{"position", "vector_sum/sum"}}) +
         "\n<scalar_array name=\"blend\"><scalar_array name=\"weight\">";
  // One weight per muscle, under the names the muscle translations target. The two driven weights
  // follow, so 60 muscles give 62 entries.
  for (int i = 0; i < muscles; ++i) xml += "<scalar name=\"w" + std::to_string(i) + "\" free=\"true\"/>";
  xml += "<scalar name=\"curve_weight\" source=\"/base_rig/functions/interpolation/y\"/>"
         "<scalar name=\"sum_weight\" source=\"/base_rig/functions/sum/sum\"/>"
         "</scalar_array></scalar_array>\n</object></object>\n<function_group name=\"functions\">\n";
  xml += "<position_constraint name=\"position\" constrained_object=\"/base_rig/scene/head/c_position\">" +
         sources({"j0", "j1"}) + weights({"1", "3"}) + "</position_constraint>\n";
  xml += "<orientation_constraint name=\"orientation\" constrained_object=\"/base_rig/scene/head/c_orientation\">" +
         sources({"j1", "j2"}) + weights({"1", "1"}) + "</orientation_constraint>\n";
  xml += "<scale_constraint name=\"scale\" constrained_object=\"/base_rig/scene/head/c_scale\">" +
         sources({"j0", "j2"}) + weights({"2", "1"}) +
         "<vector name=\"offset\"><scalar name=\"x\" value=\"1\"/><scalar name=\"y\" value=\"2\"/>"
         "<scalar name=\"z\" value=\"1\"/></vector></scale_constraint>\n";
  xml += "<pose_constraint name=\"pose\" constrained_object=\"/base_rig/scene/head/c_pose\">" + sources({"j0", "j1"}) +
         weights({"1", "2"}) +
         "<vector_array name=\"position_offsets\"><vector><scalar name=\"x\" value=\"0.5\"/></vector></vector_array>"
         "<vector_array name=\"orientation_offsets\"><vector/><vector><scalar name=\"z\" value=\"30\"/></vector>"
         "</vector_array></pose_constraint>\n";
  xml += "<aim_constraint name=\"aim\" constrained_object=\"/base_rig/scene/head/c_aim\" aim_z=\"1\">" +
         sources({"j2"}) + weights({"1"}) + "</aim_constraint>\n";
  // Seven knots fit four control points of degree 2 (4 + 2 + 1); adding a point needs another
  // knot. The triple end knots make the curve start at the first point and end at the last.
  xml += "<nurbs_curve name=\"curve\" degree=\"2\" knots=\"0,0,0,0.5,1,1,1\"><scalar name=\"u\" "
         "source=\"/muscle_rig/muscles/m0\"/><control_points><control_point x=\"0\" w=\"1\"/>"
         "<control_point x=\"1\" y=\"2\" w=\"1\"/><control_point x=\"2\" y=\"1\" w=\"2\"/>"
         "<control_point x=\"3\" w=\"1\"/></control_points></nurbs_curve>\n";
  // The keys pair up by position as (0, 0), (0.5, 1) and (1, 0.2), so both arrays must stay
  // equally long.
  xml += "<scalar_interpolation name=\"interpolation\"><scalar_array name=\"key_x\"><scalar value=\"0\"/>"
         "<scalar value=\"0.5\"/><scalar value=\"1\"/></scalar_array><scalar_array name=\"key_y\"><scalar value=\"0\"/>"
         "<scalar value=\"1\"/><scalar value=\"0.2\"/></scalar_array><scalar name=\"x\" "
         "source=\"/muscle_rig/muscles/m1\"/></scalar_interpolation>\n";
  xml += "<scalar_sum name=\"sum\"><scalar_array name=\"addends\"><scalar source=\"/muscle_rig/muscles/m0\"/>"
         "<scalar source=\"/muscle_rig/muscles/m2\"/></scalar_array>" +
         weights({"0.5"}) + "</scalar_sum>\n";
  // Its inputs are joints that muscles move, m1 turning j1 for instance, so c_sum depends on
  // muscles through the scene rather than directly.
  xml += "<vector_sum name=\"vector_sum\"><vector_array name=\"addends\"><vector "
         "source=\"/base_rig/scene/head/j0/position\"/><vector source=\"/base_rig/scene/head/j1/orientation\"/>"
         "</vector_array>" +
         weights({"1", "0.01"}) + "</vector_sum>\n";
  xml += "</function_group></base_rig>\n</control_rig>\n";
  return xml;
}

}  // namespace pavilion::test
