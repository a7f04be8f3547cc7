#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace pavilion::logging {

// Severities of the process-wide logger, most severe first.
enum class LogSeverityLevel : std::uint8_t {
  Emergency = 0,
  Alert = 1,
  Critical = 2,
  Error = 3,
  Warning = 4,
  Notice = 5,
  Info = 6,
  Debug = 7,
};

// The 9-character name printed in log lines ("INFO     "); levels above 7
// print as their number.
std::string severityName(LogSeverityLevel level);

// Reads a severity as written in the settings file; case does not matter and
// any text that names no level reads as Debug.
LogSeverityLevel parseSeverity(std::string_view text);

std::ostream& operator<<(std::ostream& out, LogSeverityLevel level);

}  // namespace pavilion::logging
