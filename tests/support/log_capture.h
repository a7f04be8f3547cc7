#pragma once
// Records what the library logs while a test step runs. CapturedLog sends
// every severity to standard error, which gtest captures; QuietRun writes the
// records to a log file instead and captures standard output and standard
// error apart, so that a test can also assert that nothing reached them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "logging/log.h"
#include "support/temp_folder.h"

namespace pavilion::test {

// Every severity logged to a log file, to standard error, or both, for the
// object's lifetime; the logger's settings and files stay in a throw-away
// folder, out of the user's data folder. Logging is off again afterwards.
class EverySeverityLogged {
 public:
  EverySeverityLogged(const EverySeverityLogged&) = delete;
  EverySeverityLogged& operator=(const EverySeverityLogged&) = delete;

 protected:
  EverySeverityLogged(bool toFile, bool toStandardError) {
    ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    logging::applyLogOptions(logging::LogOptions(true, toFile, logging::LogSeverityLevel::Debug, toStandardError,
                               logging::LogSeverityLevel::Debug, false, logging::LogSeverityLevel::Debug));
  }
  ~EverySeverityLogged() { logging::applyLogOptions(logging::LogOptions()); }
  std::string logFiles() const { return readLogs(home_.path() / "Orrery" / "Pavilion" / "logs"); }

 private:
  TempFolder home_;
};

class CapturedLog : private EverySeverityLogged {
 public:
  CapturedLog() : EverySeverityLogged(false, true) { testing::internal::CaptureStderr(); }
  ~CapturedLog() { finish(); }

  // Ends the capture and returns everything logged.
  const std::string& finish() {
    if (open_) {
      text_ = testing::internal::GetCapturedStderr();
      open_ = false;
    }
    return text_;
  }

 private:
  bool open_ = true;
  std::string text_;
};

// Logs every severity into a log file under a throw-away data folder while
// the process's standard output and standard error (their file descriptors)
// are captured.
class QuietRun : private EverySeverityLogged {
 public:
  QuietRun() : EverySeverityLogged(true, false) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  ~QuietRun() { finish(); }

  // Ends the capture (the later calls return the same texts).
  void finish() {
    if (!open_) return;
    standardOutput_ = testing::internal::GetCapturedStdout();
    standardError_ = testing::internal::GetCapturedStderr();
    records_ = logFiles();
    open_ = false;
  }
  // Everything logged, one line per record.
  const std::string& records() {
    finish();
    return records_;
  }
  // The record texts, without time stamp, severity and thread prefix.
  std::vector<std::string> messages() {
    std::vector<std::string> texts;
    std::istringstream lines(records());
    for (std::string line; std::getline(lines, line);) {
      const std::size_t prefix = line.find(" : [");
      const std::size_t end = prefix == std::string::npos ? prefix : line.find(']', prefix);
      texts.push_back(end == std::string::npos ? line : line.substr(end + 1));
    }
    return texts;
  }
  const std::string& standardOutput() {
    finish();
    return standardOutput_;
  }
  const std::string& standardError() {
    finish();
    return standardError_;
  }

 private:
  bool open_ = true;
  std::string records_;
  std::string standardOutput_;
  std::string standardError_;
};

}  // namespace pavilion::test
