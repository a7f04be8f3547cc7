#pragma once
// The process-wide logger.
//
//   PAV_LOG(Info) << "Pipeline: " << path << ": no processors";
//
// writes one record whose text begins with the calling thread's prefix
// "[<thread id in hex>]". The stream is only formatted when some sink could
// take a record of that severity.

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "logging/log_options.h"
#include "logging/severity.h"

namespace pavilion::logging {

// Replaces the active logging configuration (sinks and core switch). Builds
// the logger first when this is the first use.
void applyLogOptions(const LogOptions& options);

// Switches the logging core on whatever the active options say.
void enableLogCore();

// The options currently applied.
LogOptions activeLogOptions();

// The folder that holds "pavilion_log.ini" and the "logs" folder; created on
// demand, a failure reported with the next record (output_failure_report.h).
std::filesystem::path logFolder();

// True when a record of this severity would reach at least one sink.
bool logEnabled(LogSeverityLevel level);

// Writes one record; the thread prefix is added here. Never throws: an
// output that fails is skipped and reported once, as an ERROR record to the
// outputs that work.
void writeLog(LogSeverityLevel level, std::string_view text) noexcept;

// "[" + calling thread id in hexadecimal + "]".
std::string threadPrefix();

// Collects one record's text and writes it when the statement ends.
class LogLine {
 public:
  explicit LogLine(LogSeverityLevel level) : level_(level) {}
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;
  ~LogLine() { writeLog(level_, text_.str()); }
  std::ostream& stream() { return text_; }

 private:
  LogSeverityLevel level_;
  std::ostringstream text_;
};

}  // namespace pavilion::logging

#define PAV_LOG(severity)                                                     \
  if (!::pavilion::logging::logEnabled(::pavilion::logging::LogSeverityLevel::severity)) {      \
  } else                                                                      \
    ::pavilion::logging::LogLine(::pavilion::logging::LogSeverityLevel::severity).stream()
