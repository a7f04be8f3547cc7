#include <algorithm>
#include <atomic>
#include <boost/core/null_deleter.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/log/attributes.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/syslog_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/support/date_time.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>
#include <utility>

#include "logging/log.h"
#include "logging/log_file_sink.h"
#include "logging/log_line_format.h"
#include "logging/output_failure_report.h"
#include "platform/platform.h"

namespace pavilion::logging {

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace expr = boost::log::expressions;
namespace keywords = boost::log::keywords;

namespace {

struct LoggerState {
  logging::sources::severity_logger_mt<LogSeverityLevel> logger;
  std::mutex applyMutex;
  LogOptions active;
  // Highest severity value any installed sink lets through, or -1 when the
  // core is off; lets disabled records skip their formatting.
  std::atomic<int> maxSeverity{-1};
  // The same for the sinks installed now, whether or not the core is on.
  int installedCeiling = -1;

  LoggerState() { logging::core::get()->set_logging_enabled(false); }
};

// Never destroyed: threads may still log while the process exits.
LoggerState& rawState() {
  static LoggerState* state = new LoggerState();
  return *state;
}

void applyLocked(LoggerState& state, const LogOptions& options);

thread_local bool configuring = false;

// Builds the logger on first use from the settings file in the log folder.
LoggerState& state() {
  LoggerState& s = rawState();
  if (configuring) return s;
  static std::once_flag once;
  std::call_once(once, [&s] {
    configuring = true;
    LogOptions fromFile(logFolder() / "pavilion_log.ini");
    std::lock_guard lock(s.applyMutex);
    applyLocked(s, fromFile);
    configuring = false;
  });
  return s;
}

bool ensureFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    keepLogOutputReport("Could not create folder " + folder.string() + ": " + ec.message());
    return false;
  }
  return true;
}

bool addFileSink(const LogOptions& options) {
  const auto logs = logFolder() / "logs";
  if (!ensureFolder(logs) || !ensureFolder(logs / "rotated")) return false;
  const std::string name = platform::processImageName() + ".%Y-%m-%d__%H-%M-%S." +
                           std::to_string(platform::processId()) + ".%N.log";
  logging::core::get()->add_sink(makeLogFileSink(logs, name, options.file_filter_severity));
  return true;
}

bool addStderrSink(const LogOptions& options) {
  auto backend = boost::make_shared<sinks::text_ostream_backend>();
  backend->add_stream(boost::shared_ptr<std::ostream>(&std::cerr, boost::null_deleter()));
  backend->auto_flush(true);
  auto sink = boost::make_shared<sinks::synchronous_sink<sinks::text_ostream_backend>>(backend);
  sink->set_formatter(lineFormat());
  sink->set_filter(severityAtMost(options.stderr_filter_severity));
  sink->set_exception_handler(OutputFailureReport("to standard error"));
  logging::core::get()->add_sink(sink);
  return true;
}

bool addSyslogSink(const LogOptions& options) {
  auto backend = boost::make_shared<sinks::syslog_backend>(
      keywords::facility = sinks::syslog::user);
  // Our severities are numbered like syslog's own levels.
  sinks::syslog::custom_severity_mapping<LogSeverityLevel> mapping("Severity");
  for (int level = 0; level <= 7; ++level) {
    mapping[static_cast<LogSeverityLevel>(level)] = sinks::syslog::make_level(level);
  }
  backend->set_severity_mapper(mapping);
  auto sink = boost::make_shared<sinks::synchronous_sink<sinks::syslog_backend>>(backend);
  sink->set_formatter(expr::stream << expr::smessage);
  sink->set_filter(severityAtMost(options.syslog_filter_severity));
  sink->set_exception_handler(OutputFailureReport("to the system log"));
  logging::core::get()->add_sink(sink);
  return true;
}

// A sink that cannot be set up is left out, with the reason kept for the
// next record; the others still work.
// Whether it was installed.
bool addSink(const char* what, bool (*add)(const LogOptions&), const LogOptions& options) {
  try {
    return add(options);
  } catch (...) {
    OutputFailureReport{what}();
  }
  return false;
}

void applyLocked(LoggerState& state, const LogOptions& options) {
  auto core = logging::core::get();
  state.active = options;
  core->remove_all_sinks();
  core->set_exception_handler(OutputFailureReport("a log record"));
  // The highest severity value that an installed sink lets through, -1
  // without sinks: records are then not even made, so the logging library's
  // own console output (which takes records when no sink is installed)
  // never writes to the process's standard streams.
  int ceiling = -1;
  const auto install = [&](bool wanted, const char* what, bool (*add)(const LogOptions&),
                           LogSeverityLevel severity) {
    if (wanted && addSink(what, add, options)) ceiling = std::max(ceiling, static_cast<int>(severity));
  };
  install(options.activate_file_logging, "the log file", addFileSink, options.file_filter_severity);
  install(options.activate_stderr_logging, "to standard error", addStderrSink,
          options.stderr_filter_severity);
  install(options.activate_syslog_logging, "to the system log", addSyslogSink,
          options.syslog_filter_severity);
  state.installedCeiling = ceiling;
  logging::add_common_attributes();
  core->set_logging_enabled(options.activate_logging);
  state.maxSeverity.store(options.activate_logging ? ceiling : -1, std::memory_order_release);
}

}  // namespace

std::filesystem::path logFolder() {
  const auto folder = platform::applicationFolder();
  ensureFolder(folder);
  return folder;
}

void applyLogOptions(const LogOptions& options) {
  LoggerState& s = state();
  {
    std::lock_guard lock(s.applyMutex);
    applyLocked(s, options);
  }
}

LogOptions activeLogOptions() {
  LoggerState& s = state();
  std::lock_guard lock(s.applyMutex);
  return s.active;
}

void enableLogCore() {
  LoggerState& s = state();
  std::lock_guard lock(s.applyMutex);
  logging::core::get()->set_logging_enabled(true);
  s.maxSeverity.store(s.installedCeiling, std::memory_order_release);
}

bool logEnabled(LogSeverityLevel level) {
  return static_cast<int>(level) <= state().maxSeverity.load(std::memory_order_acquire);
}

std::string threadPrefix() {
  std::ostringstream out;
  out << '[' << std::hex << platform::currentThreadId() << ']';
  return out.str();
}

void writeLog(LogSeverityLevel level, std::string_view text) noexcept {
  try {
    LoggerState& s = state();
    if (!logEnabled(level)) return;
    BOOST_LOG_SEV(s.logger, level) << threadPrefix() << text;
    // An output that failed meanwhile is reported to those that work.
    if (logEnabled(LogSeverityLevel::Error)) {
      for (const std::string& report : takeLogOutputReports())
        BOOST_LOG_SEV(s.logger, LogSeverityLevel::Error) << threadPrefix() << report;
    }
  } catch (...) {
    // Out of memory while formatting: the record is lost, the host goes on.
  }
}

}  // namespace pavilion::logging
