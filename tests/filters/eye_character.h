#pragma once
// A character for the eye generator tests: a face rig with the muscles
// "blink" (contraction 400 ms, stiffness 0.8, no skew, no plateau),
// "microdart", "eye_yaw", "eye_pitch", "head_turn" (slow) and the raw
// coordinate muscles "lookat_x/y/z" (bidirectional ones where a direction
// has a sign), and an expression library whose "lookat" group has two
// expressions for "left" and one each for "right", "up" and "down". Built on
// ExpressionCharacter, so entries can be replaced or added the same way.

#include <map>
#include <memory>
#include <string>

#include "filters/blink_generator.h"
#include "filters/expression_character.h"
#include "filters/lookat_generator.h"
#include "filters/microdart_generator.h"

namespace pavilion::test {

inline constexpr const char* kEyeLibrary =
    R"(<expression_library pavilion_version="51" default_node="calm">
  <expression_group name="calm">
    <expression name="rest" muscles="head_turn" coordinates="0.1"/>
  </expression_group>
  <expression_group name="lookat">
    <expression_group name="left">
      <expression name="glance_left" muscles="eye_yaw" coordinates="0.9"/>
      <expression name="turn_left" muscles="eye_yaw,head_turn" coordinates="0.6,0.8"/>
    </expression_group>
    <expression_group name="right">
      <expression name="glance_right" muscles="eye_yaw,head_turn" coordinates="-0.9,-0.4"/>
    </expression_group>
    <expression_group name="up">
      <expression name="glance_up" muscles="eye_pitch" coordinates="0.7"/>
    </expression_group>
    <expression_group name="down">
      <expression name="glance_down" muscles="eye_pitch,head_turn" coordinates="-0.8,0.2"/>
    </expression_group>
  </expression_group>
</expression_library>)";

// The rig with `muscles` (each "name" or "name attributes...").
inline std::string eyeRigXml(const std::map<std::string, std::string>& muscles) {
  std::vector<std::string> names;
  for (const auto& [name, attributes] : muscles) names.push_back(name);
  std::string xml = faceRigXml(names, 2);
  for (const auto& [name, attributes] : muscles) {
    const std::string plain = "<muscle name=\"" + name + "\">";
    xml.replace(xml.find(plain), plain.size(), "<muscle name=\"" + name + "\" " + attributes + ">");
  }
  return xml;
}

inline std::map<std::string, std::string> eyeMuscles() {
  return {
      {"blink", "contraction_duration=\"400\" stiffness=\"0.8\" skew=\"0\" plateau_duration=\"0\""},
      {"microdart", "bidirectional=\"true\" contraction_duration=\"60\""},
      {"eye_yaw", "bidirectional=\"true\" contraction_duration=\"150\""},
      {"eye_pitch", "bidirectional=\"true\" contraction_duration=\"150\" skew=\"0.5\""},
      {"head_turn", "bidirectional=\"true\" contraction_duration=\"900\""},
      {"lookat_x", "bidirectional=\"true\" contraction_duration=\"100\""},
      {"lookat_y", "bidirectional=\"true\" contraction_duration=\"100\""},
      {"lookat_z", "bidirectional=\"true\" contraction_duration=\"100\""}};
}

// The entries of the eye character with `replaced` over them (an empty text
// removes the entry).
inline std::map<std::string, std::string> eyeEntries(
    std::map<std::string, std::string> replaced = {}) {
  std::map<std::string, std::string> entries{{"face.ctr", eyeRigXml(eyeMuscles())},
                                             {"face.exp", kEyeLibrary}};
  for (auto& [name, text] : replaced) entries[name] = std::move(text);
  return entries;
}

// A generator of type T built from the character's resources with an
// optional configuration; null when refused.
template <class T>
std::unique_ptr<T> loadGenerator(ExpressionCharacter& character, const std::string& type,
                                 const std::string& configuration = "") {
  if (configuration.empty()) return character.manager().load<T>("*." + type);
  offerEntries(character.manager(), {{"gen." + type, configuration}});
  return character.manager().load<T>("gen." + type);
}

}  // namespace pavilion::test
