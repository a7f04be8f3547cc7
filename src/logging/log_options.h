#pragma once

#include <filesystem>

#include "logging/severity.h"

namespace pavilion::logging {

// Which sinks the logger writes to and how much each one lets through.
class LogOptions {
 public:
  // Everything off, every filter at Debug.
  LogOptions() = default;
  // Reads the "pavilion" section of an INI settings file. A file that cannot
  // be read, or is refused (not a regular file, larger than
  // kMaxSettingsFileBytes, see settings_text.h), leaves every member at its
  // default (logging off), the reason kept for the first record written once
  // logging is on; a missing key keeps its default and is reported on the
  // log.
  explicit LogOptions(const std::filesystem::path& settingsFile);
  LogOptions(bool activateLogging, bool activateFileLogging, LogSeverityLevel fileFilterSeverity,
             bool activateStderrLogging, LogSeverityLevel stderrFilterSeverity,
             bool activateSyslogLogging, LogSeverityLevel syslogFilterSeverity);
  virtual ~LogOptions() = default;

  // The members are named as the settings file's keys ("pavilion.<member>").
  // NOLINTBEGIN(readability-identifier-naming)
  bool activate_logging = false;
  bool activate_file_logging = false;
  LogSeverityLevel file_filter_severity = LogSeverityLevel::Debug;
  bool activate_stderr_logging = false;
  LogSeverityLevel stderr_filter_severity = LogSeverityLevel::Debug;
  bool activate_syslog_logging = false;
  LogSeverityLevel syslog_filter_severity = LogSeverityLevel::Debug;
  // NOLINTEND(readability-identifier-naming)
};

}  // namespace pavilion::logging
