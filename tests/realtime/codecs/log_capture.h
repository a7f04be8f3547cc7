#pragma once
// Collects the log records written while it lives: the logger writes every
// severity to standard error, which is captured.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "logging/log.h"
#include "support/temp_folder.h"

namespace pavilion::test {

class LogCapture {
 public:
  LogCapture() {
    // The logger looks for its settings under the data folder on first use.
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    applyLogOptions(LogOptions(true, false, LogSeverityLevel::Debug, true, LogSeverityLevel::Debug,
                               false, LogSeverityLevel::Debug));
    testing::internal::CaptureStderr();
  }
  ~LogCapture() {
    text();
    applyLogOptions(LogOptions());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything logged so far; ends the capture.
  const std::string& text() {
    if (capturing_) {
      text_ = testing::internal::GetCapturedStderr();
      capturing_ = false;
    }
    return text_;
  }

 private:
  TempFolder data_;
  bool capturing_ = true;
  std::string text_;
};

}  // namespace pavilion::test
