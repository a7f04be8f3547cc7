#pragma once
// How strongly a character animates its speech and its expressions
// ("*.scale"). Without a file every value keeps its default.
//
//   <character_scale_settings speech_magnitude="0.85" speech_speed="1.6"
//       expression_magnitude="1" expression_magnitude_min="0.5"
//       expression_magnitude_max="2"/>
//
// The expression generator plays each expression at the phrase stress times
// expression_magnitude, kept within [expression_magnitude_min,
// expression_magnitude_max]. A file with a value that is not a finite number
// of at least 0, or with a minimum above the maximum, is refused (logged,
// not valid) and keeps the defaults.

#include "resources/component.h"

namespace pavilion::data {

class CharacterScaleSettings : public resources::Component {
 public:
  CharacterScaleSettings();

  resources::FileStatus save() override;

  // Named as the scale file's attributes.
  // NOLINTBEGIN(readability-identifier-naming)
  double speech_magnitude = 0.85;
  double speech_speed = 1.6;
  double expression_magnitude = 1.0;
  double expression_magnitude_min = 0.5;
  double expression_magnitude_max = 2.0;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace pavilion::data
