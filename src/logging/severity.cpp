/*
 * Converts severities to text for log lines and from text for settings. The two directions are not
 * inverses: the parser trims nothing, so the padded "INFO     " matches no name and reads as
 * Debug.
 */
#include "logging/severity.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pavilion::logging {

std::string severityName(LogSeverityLevel level) {
  // Indexed by the enum's numeric value, so the order here must follow the enum. Shorter names are
  // padded to keep log columns aligned.
  static constexpr std::array<const char*, 8> kNames = {
      "EMERGENCY", "ALERT    ", "CRITICAL ", "ERROR    ",
      "WARNING  ", "NOTICE   ", "INFO     ", "DEBUG    "};
  const auto index = static_cast<unsigned>(level);
  // A value cast from outside the enum, such as 8, skips the table and prints as "8", unpadded.
  if (index < kNames.size()) return kNames[index];
  return std::to_string(index);
}

LogSeverityLevel parseSeverity(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 127 may have.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "emergency") return LogSeverityLevel::Emergency;
  if (lower == "alert") return LogSeverityLevel::Alert;
  if (lower == "critical") return LogSeverityLevel::Critical;
  if (lower == "error") return LogSeverityLevel::Error;
  if (lower == "warning") return LogSeverityLevel::Warning;
  if (lower == "notice") return LogSeverityLevel::Notice;
  if (lower == "informational" || lower == "info") return LogSeverityLevel::Info;
  return LogSeverityLevel::Debug;
}

std::ostream& operator<<(std::ostream& out, LogSeverityLevel level) {
  return out << severityName(level);
}

}  // namespace pavilion::logging
