/*
 * Loads logging options from ini files in a temporary folder and checks the fields that result.
 * The constructor reads the file, so the file must be written before the options object is made.
 * What a file lacks or garbles falls back to the defaults, logging off and severity Debug, and no
 * exception reaches the caller.
 */
#include "logging/log_options.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace pavilion {
namespace {

using test::TempFolder;
using test::writeFile;

TEST(LogOptions, MissingFileLeavesLoggingOff) {
  TempFolder folder;
  logging::LogOptions options(folder.path() / "absent.ini");
  EXPECT_FALSE(options.activate_logging);
  EXPECT_FALSE(options.activate_file_logging);
  EXPECT_FALSE(options.activate_stderr_logging);
  EXPECT_FALSE(options.activate_syslog_logging);
  EXPECT_EQ(options.file_filter_severity, logging::LogSeverityLevel::Debug);
}

TEST(LogOptions, ReadsEveryKeyOfThePavilionSection) {
  TempFolder folder;
  // The switches are spelt both as words and as 1, and the severities differ in case, so one file
  // covers the accepted spellings.
  writeFile(folder.path() / "pavilion_log.ini",
            "[pavilion]\n"
            "activate_logging=true\n"
            "activate_file_logging=true\n"
            "file_filter_severity=Warning\n"
            "activate_stderr_logging=1\n"
            "stderr_filter_severity=error\n"
            "activate_syslog_logging=false\n"
            "syslog_filter_severity=verbose\n");
  logging::LogOptions options(folder.path() / "pavilion_log.ini");
  EXPECT_TRUE(options.activate_logging);
  EXPECT_TRUE(options.activate_file_logging);
  EXPECT_EQ(options.file_filter_severity, logging::LogSeverityLevel::Warning);
  EXPECT_TRUE(options.activate_stderr_logging);
  EXPECT_EQ(options.stderr_filter_severity, logging::LogSeverityLevel::Error);
  EXPECT_FALSE(options.activate_syslog_logging);
  // "verbose" is a second word for Debug, not a level of its own.
  EXPECT_EQ(options.syslog_filter_severity, logging::LogSeverityLevel::Debug);
}

TEST(LogOptions, MissingKeysAndGarbageKeepDefaults) {
  TempFolder folder;
  writeFile(folder.path() / "a.ini", "[pavilion]\nactivate_logging=true\n");
  logging::LogOptions partial(folder.path() / "a.ini");
  EXPECT_TRUE(partial.activate_logging);
  EXPECT_FALSE(partial.activate_file_logging);
  EXPECT_EQ(partial.stderr_filter_severity, logging::LogSeverityLevel::Debug);

  // The first line has no "=" and the second has no key.
  writeFile(folder.path() / "b.ini", "this is [not an ini file\n=\n");
  logging::LogOptions garbage(folder.path() / "b.ini");
  EXPECT_FALSE(garbage.activate_logging);

  // This file parses, but "maybe" is no boolean, so the key counts as false.
  writeFile(folder.path() / "c.ini", "[pavilion]\nactivate_logging=maybe\n");
  logging::LogOptions badBool(folder.path() / "c.ini");
  EXPECT_FALSE(badBool.activate_logging);
}

}  // namespace
}  // namespace pavilion
