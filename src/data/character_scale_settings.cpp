/*
 * Ties five attribute names to the members in one table that loading and saving both walk. Loading
 * collects the values in a local array and copies them over only after all checks pass, so a
 * refused file changes no setting.
 */
#include "data/character_scale_settings.h"

#include <array>
#include <cmath>
#include <utility>

#include <tinyxml2.h>

#include "logging/log.h"
#include "resources/xml_attributes.h"

namespace pavilion::data {

namespace {

constexpr const char* kRoot = "character_scale_settings";

// The order matters: the constructor compares entries 3 and 4 as minimum and maximum. The pointers
// lead into the given settings, so the table must not outlive them.
std::array<std::pair<const char*, double*>, 5> fieldsOf(CharacterScaleSettings& settings) {
  return {{{"speech_magnitude", &settings.speech_magnitude},
           {"speech_speed", &settings.speech_speed},
           {"expression_magnitude", &settings.expression_magnitude},
           {"expression_magnitude_min", &settings.expression_magnitude_min},
           {"expression_magnitude_max", &settings.expression_magnitude_max}}};
}

}  // namespace

CharacterScaleSettings::CharacterScaleSettings() {
  tinyxml2::XMLDocument document;
  if (loadXmlIfPresent(document)) {
    const tinyxml2::XMLElement* root = document.RootElement();
    auto fields = fieldsOf(*this);
    std::array<double, fields.size()> read{};
    bool sound = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      read[i] = resources::readRealAttribute(root, fields[i].first, *fields[i].second);
      // A value that is not a number would pass the "< 0.0" test alone. The loop goes on after a
      // failure, so each bad attribute is logged.
      if (!std::isfinite(read[i]) || read[i] < 0.0) {
        PAV_LOG(Error) << "CharacterScaleSettings: " << path().fullName() << ": " << fields[i].first
                       << " must be a finite number of at least 0; the file is refused.";
        sound = false;
      }
    }
    // Equal bounds are accepted: 2 and 2 pass, 2.5 and 2 do not.
    if (sound && read[3] > read[4]) {
      PAV_LOG(Error) << "CharacterScaleSettings: " << path().fullName()
                     << ": expression_magnitude_min is above expression_magnitude_max; the file is refused.";
      sound = false;
    }
    if (sound) {
      for (std::size_t i = 0; i < fields.size(); ++i) *fields[i].second = read[i];
    } else {
      setValid(false);
    }
  }
  assignId();
}

resources::FileStatus CharacterScaleSettings::save() {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement(kRoot);
  for (auto [name, field] : fieldsOf(*this)) resources::writeRealAttribute(root, name, *field);
  document.InsertEndChild(root);
  return path().saveXml(document);
}

}  // namespace pavilion::data
