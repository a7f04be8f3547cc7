/*
 * Checks both directions between severity levels and text: fixed-width names for printing, and
 * forgiving parsing of the words a settings file may use.
 */
#include "logging/severity.h"

#include <gtest/gtest.h>

namespace pavilion {
namespace {

TEST(Severity, PrintedNamesAreNineCharacters) {
  // The place in the array is the level's number, from 0 for Emergency to 7 for Debug.
  const char* expected[] = {"EMERGENCY", "ALERT    ", "CRITICAL ", "ERROR    ",
                            "WARNING  ", "NOTICE   ", "INFO     ", "DEBUG    "};
  for (int level = 0; level < 8; ++level) {
    EXPECT_EQ(logging::severityName(static_cast<logging::LogSeverityLevel>(level)), expected[level]);
  }
  // A value beyond the eight levels prints as its bare number, without padding.
  EXPECT_EQ(logging::severityName(static_cast<logging::LogSeverityLevel>(12)), "12");
}

TEST(Severity, ParsesSettingsNamesIgnoringCase) {
  // Several words may share a level, as "informational" and "Info" do, so parsing cannot be
  // reversed into one spelling.
  const std::pair<const char*, logging::LogSeverityLevel> cases[] = {
      {"emergency", logging::LogSeverityLevel::Emergency}, {"ALERT", logging::LogSeverityLevel::Alert},
      {"Critical", logging::LogSeverityLevel::Critical},   {"error", logging::LogSeverityLevel::Error},
      {"Warning", logging::LogSeverityLevel::Warning},     {"notice", logging::LogSeverityLevel::Notice},
      {"informational", logging::LogSeverityLevel::Info},  {"Info", logging::LogSeverityLevel::Info},
      {"debug", logging::LogSeverityLevel::Debug},         {"verbose", logging::LogSeverityLevel::Debug},
      {"", logging::LogSeverityLevel::Debug},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(logging::parseSeverity(text), level) << text;
}

}  // namespace
}  // namespace pavilion
