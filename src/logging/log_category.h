#pragma once
// The component a log record comes from. A component names its category
// once, and every record it writes opens with the category's tag:
//
//   inline constexpr logging::LogCategory kEngineLog{"[DERIR::Engine] : "};
//   PAV_LOG_TO(kEngineLog, Info) << "started";  // "[DERIR::Engine] : started"

#include <string_view>

#include "logging/log.h"

namespace pavilion::logging {

class LogCategory {
 public:
  constexpr explicit LogCategory(std::string_view tag) : tag_(tag) {}
  constexpr std::string_view tag() const { return tag_; }

 private:
  std::string_view tag_;
};

}  // namespace pavilion::logging

#define PAV_LOG_TO(category, severity) PAV_LOG(severity) << (category).tag()
