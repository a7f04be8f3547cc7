/*
 * Fills the logging options from an INI file or from explicit values. The file constructor reads
 * the text, parses it into a tree and then looks up one key at a time, so a failure in the first
 * two stages leaves the defaults, and a failure in the last costs only the key concerned.
 */
#include "logging/log_options.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>

#include "logging/log.h"
#include "logging/output_failure_report.h"
#include "logging/settings_text.h"

namespace pavilion::logging {

namespace {

// The member is assigned only after the lookup and the conversion succeed, so an exception from
// either leaves its default. A value that does not convert is therefore treated like a missing
// key.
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

// Property tree accepts 0 and 1 as well as true and false; other text throws, which readKey
// catches.
bool readBool(const boost::property_tree::ptree& node) { return node.get_value<bool>(); }

LogSeverityLevel readSeverity(const boost::property_tree::ptree& node) {
  return parseSeverity(node.get_value<std::string>());
}

}  // namespace

LogOptions::LogOptions(const std::filesystem::path& settingsFile) {
  std::string text;
  std::string reason;
  if (!readSettingsText(settingsFile, text, reason)) {
    // Written with the first record once some output is on. A missing file
    // is the usual case and says nothing.
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and is reported.
    if (std::filesystem::exists(std::filesystem::symlink_status(settingsFile, ec)))
      keepLogOutputReport("Logging: settings file " + settingsFile.string() + " not read (" + reason +
                          "); using the defaults");
    return;
  }
  std::istringstream in(text);
  boost::property_tree::ptree tree;
  // Parsing ends before the first key is read, so a malformed file cannot leave the options half
  // set.
  try {
    boost::property_tree::ini_parser::read_ini(in, tree);
  } catch (const std::exception&) {
    return;  // not an INI file: logging stays off
  }
  // The dot separates section from key. A file with only activate_logging = true under [pavilion]
  // changes this one member; the other six keep their defaults, which leaves logging on without a
  // sink.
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
