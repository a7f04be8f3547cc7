#pragma once
// A character for expression generator tests: a face rig with three
// expression muscles ("smile", "frown", and the bidirectional "brow" with an
// arc degree and a skew) plus the speech muscle "jaw_open", and an
// expression library with the moods "happy" (with "high" and "low"), "sad"
// (no subgroups), "empty" (no expressions) and a "lookat" group. The
// resources are offered to a realtime resource manager installed for the
// object's lifetime, with every type of the system registered.

#include <map>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "filters/expression_generator.h"
#include "support/cmvn_stats_writer.h"
#include "engine/resource_manager.h"
#include "support/face_rig.h"

namespace pavilion::test {

inline constexpr const char* kExpressionLibrary = R"(<expression_library pavilion_version="51" default_node="happy">
  <expression_group name="happy">
    <expression_group name="high">
      <expression name="grin" muscles="smile,brow" coordinates="0.8,0.5"/>
      <expression name="beam" muscles="smile" coordinates="1.0"/>
    </expression_group>
    <expression_group name="low">
      <expression name="warm" muscles="smile,brow" coordinates="0.4,-0.3"/>
    </expression_group>
  </expression_group>
  <expression_group name="sad">
    <expression name="pout" muscles="frown,brow" coordinates="0.7,-0.6"/>
    <expression name="droop" muscles="frown,tail_wag" coordinates="0.5,1"/>
  </expression_group>
  <expression_group name="empty"/>
  <expression_group name="lookat">
    <expression name="left" muscles="jaw_open" coordinates="1"/>
  </expression_group>
</expression_library>)";

inline std::string expressionRigXml() {
  std::string xml = faceRigXml({"smile", "frown", "brow", "jaw_open"}, 2);
  const std::string plain = "<muscle name=\"brow\">";
  xml.replace(xml.find(plain), plain.size(),
              "<muscle name=\"brow\" bidirectional=\"true\" arc_degree=\"0.3\" skew=\"0.2\" "
              "contraction_duration=\"300\">");
  return xml;
}

class ExpressionCharacter {
 public:
  explicit ExpressionCharacter(std::map<std::string, std::string> extra = {},
                               std::map<std::string, std::string> replaced = {}) {
    catalog::registerBuiltinTypes();
    manager_ = std::make_shared<engine::ResourceManager>();
    pavilion::resources::ResourceManager::setInstance(manager_);
    std::map<std::string, std::string> entries{{"face.ctr", expressionRigXml()}, {"face.exp", kExpressionLibrary}};
    for (auto& [name, text] : replaced) {
      if (text.empty()) {
        entries.erase(name);
      } else {
        entries[name] = text;
      }
    }
    for (auto& [name, text] : extra) entries[name] = text;
    offerEntries(*manager_, entries);
  }
  ~ExpressionCharacter() {
    manager_->clearGroups();
    pavilion::resources::ResourceManager::setInstance(nullptr);
  }
  ExpressionCharacter(const ExpressionCharacter&) = delete;
  ExpressionCharacter& operator=(const ExpressionCharacter&) = delete;

  // The generator with this configuration ("" for the defaults), or null
  // when it is refused.
  std::unique_ptr<filters::ExpressionGenerator> generator(const std::string& configuration = "") {
    if (configuration.empty()) return manager_->load<filters::ExpressionGenerator>("*.rt_exp_gen");
    offerEntries(*manager_, {{"gen.rt_exp_gen", configuration}});
    return manager_->load<filters::ExpressionGenerator>("gen.rt_exp_gen");
  }

  engine::ResourceManager& manager() { return *manager_; }

 private:
  std::shared_ptr<engine::ResourceManager> manager_;
};

}  // namespace pavilion::test
