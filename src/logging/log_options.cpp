#include "logging/log_options.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <fstream>

#include "logging/log.h"

namespace pavilion::logging {

namespace {

template <class T, class Convert>
void readKey(const boost::property_tree::ptree& tree, const char* key, T& member, Convert convert) {
  try {
    member = convert(tree.get_child(key));
  } catch (const std::exception& e) {
    PAV_LOG(Info) << "Could not find " << key << " in log settings (using default)" << e.what();
  } catch (...) {
    PAV_LOG(Info) << "Could not find " << key << " in log settings (using default)"
                  << "Unknown exception";
  }
}

bool readBool(const boost::property_tree::ptree& node) { return node.get_value<bool>(); }

LogSeverityLevel readSeverity(const boost::property_tree::ptree& node) {
  return parseSeverity(node.get_value<std::string>());
}

}  // namespace

LogOptions::LogOptions(const std::filesystem::path& settingsFile) {
  std::ifstream in(settingsFile);
  if (!in) return;
  boost::property_tree::ptree tree;
  try {
    boost::property_tree::ini_parser::read_ini(in, tree);
  } catch (const std::exception&) {
    return;  // not an INI file: logging stays off
  }
  readKey(tree, "pavilion.activate_logging", activate_logging, readBool);
  readKey(tree, "pavilion.activate_file_logging", activate_file_logging, readBool);
  readKey(tree, "pavilion.file_filter_severity", file_filter_severity, readSeverity);
  readKey(tree, "pavilion.activate_stderr_logging", activate_stderr_logging, readBool);
  readKey(tree, "pavilion.stderr_filter_severity", stderr_filter_severity, readSeverity);
  readKey(tree, "pavilion.activate_syslog_logging", activate_syslog_logging, readBool);
  readKey(tree, "pavilion.syslog_filter_severity", syslog_filter_severity, readSeverity);
}

LogOptions::LogOptions(bool activateLogging, bool activateFileLogging,
                       LogSeverityLevel fileFilterSeverity, bool activateStderrLogging,
                       LogSeverityLevel stderrFilterSeverity, bool activateSyslogLogging,
                       LogSeverityLevel syslogFilterSeverity)
    : activate_logging(activateLogging),
      activate_file_logging(activateFileLogging),
      file_filter_severity(fileFilterSeverity),
      activate_stderr_logging(activateStderrLogging),
      stderr_filter_severity(stderrFilterSeverity),
      activate_syslog_logging(activateSyslogLogging),
      syslog_filter_severity(syslogFilterSeverity) {}

}  // namespace pavilion::logging
