#pragma once
// Records what the library logs while a test step runs: every severity goes
// to standard error, which gtest captures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "logging/log.h"
#include "support/temp_folder.h"

namespace pavilion::test {

class CapturedLog {
 public:
  CapturedLog() {
    // Keeps the logger's settings and files out of the user's data folder.
    ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
    applyLogOptions(LogOptions(true, false, LogSeverityLevel::Debug, true, LogSeverityLevel::Debug,
                               false, LogSeverityLevel::Debug));
    testing::internal::CaptureStderr();
  }
  ~CapturedLog() {
    finish();
    applyLogOptions(LogOptions());
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // Ends the capture and returns everything logged.
  const std::string& finish() {
    if (open_) {
      text_ = testing::internal::GetCapturedStderr();
      open_ = false;
    }
    return text_;
  }

 private:
  TempFolder home_;
  bool open_ = true;
  std::string text_;
};

}  // namespace pavilion::test
