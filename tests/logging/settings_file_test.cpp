// The logger configures itself from the settings file on its first record.
#include <gtest/gtest.h>

#include <regex>

#include "logging/log.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

using test::readLogs;
using test::TempFolder;
using test::writeFile;

// The file and XDG_DATA_HOME must be in place before the first record is made. Nothing here calls
// applyLogOptions, so the Warning filter can come only from the file.
TEST(LoggerFromSettingsFile, FiltersBySeverityAndFormatsLines) {
  TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const auto folder = data.path() / "Orrery" / "Pavilion";
  writeFile(folder / "pavilion_log.ini",
            "[pavilion]\nactivate_logging=true\nactivate_file_logging=true\n"
            "file_filter_severity=Warning\n");

  for (int level = 0; level < 8; ++level) {
    logging::LogLine(static_cast<logging::LogSeverityLevel>(level)).stream() << "record " << level;
  }
  const std::string logs = readLogs(folder / "logs");
  for (int level = 0; level < 8; ++level) {
    // A lower number is more severe: Warning is 4, so records 0 to 4 are written and 5 to 7 are
    // filtered out.
    const bool expected = level <= 4;
    EXPECT_EQ(logs.find("record " + std::to_string(level)) != std::string::npos, expected)
        << "level " << level << " in:\n"
        << logs;
  }
  // The name is padded to nine characters before the " : " separator, hence three spaces between
  // WARNING and the colon.
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+: WARNING   : \[[0-9a-f]+\]record 4)");
  EXPECT_TRUE(std::regex_search(logs, line)) << logs;
}

TEST(LoggerFromSettingsFile, InfoLineHasPaddedSeverity) {
  TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  // Each output has a switch followed by its severity: file, then standard error, then syslog.
  // Here only the file is on.
  logging::applyLogOptions(logging::LogOptions(true, true, logging::LogSeverityLevel::Debug, false, logging::LogSeverityLevel::Debug,
                             false, logging::LogSeverityLevel::Debug));
  PAV_LOG(Info) << "hello";
  const std::string logs = readLogs(data.path() / "Orrery" / "Pavilion" / "logs");
  EXPECT_NE(logs.find(": INFO      : [" ), std::string::npos) << logs;
  EXPECT_NE(logs.find("]hello\n"), std::string::npos) << logs;
}

// The failure is reported as a record to the outputs that work (here
// standard error), never written to the process's streams by itself.
TEST(LoggerFromSettingsFile, UncreatableFolderKeepsWorking) {
  TempFolder data;
  writeFile(data.path() / "file", "x");
  ::setenv("XDG_DATA_HOME", (data.path() / "file").c_str(), 1);  // a file, not a folder
  // Only the file output is on and its folder cannot be made, so the record has nowhere to go and
  // both streams must stay empty.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  logging::applyLogOptions(logging::LogOptions(true, true, logging::LogSeverityLevel::Debug, false, logging::LogSeverityLevel::Debug,
                             false, logging::LogSeverityLevel::Debug));
  PAV_LOG(Error) << "alone";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // With standard error on as well, the same failure has a working output, so it shows up there
  // beside the record.
  testing::internal::CaptureStderr();
  logging::applyLogOptions(logging::LogOptions(true, true, logging::LogSeverityLevel::Debug, true, logging::LogSeverityLevel::Debug,
                             false, logging::LogSeverityLevel::Debug));
  PAV_LOG(Error) << "still alive";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("]still alive\n"), std::string::npos) << err;
  EXPECT_NE(err.find("ERROR     : ["), std::string::npos) << err;
  EXPECT_NE(err.find("Could not create folder"), std::string::npos) << err;
  // The options hold for the whole process, so the defaults are put back for whatever runs next.
  logging::applyLogOptions(logging::LogOptions());
}

}  // namespace
}  // namespace pavilion
