#include "logging/severity.h"

#include <gtest/gtest.h>

namespace pavilion {
namespace {

TEST(Severity, PrintedNamesAreNineCharacters) {
  const char* expected[] = {"EMERGENCY", "ALERT    ", "CRITICAL ", "ERROR    ",
                            "WARNING  ", "NOTICE   ", "INFO     ", "DEBUG    "};
  for (int level = 0; level < 8; ++level) {
    EXPECT_EQ(severityName(static_cast<LogSeverityLevel>(level)), expected[level]);
  }
  EXPECT_EQ(severityName(static_cast<LogSeverityLevel>(12)), "12");
}

TEST(Severity, ParsesSettingsNamesIgnoringCase) {
  const std::pair<const char*, LogSeverityLevel> cases[] = {
      {"emergency", LogSeverityLevel::Emergency}, {"ALERT", LogSeverityLevel::Alert},
      {"Critical", LogSeverityLevel::Critical},   {"error", LogSeverityLevel::Error},
      {"Warning", LogSeverityLevel::Warning},     {"notice", LogSeverityLevel::Notice},
      {"informational", LogSeverityLevel::Info},  {"Info", LogSeverityLevel::Info},
      {"debug", LogSeverityLevel::Debug},         {"verbose", LogSeverityLevel::Debug},
      {"", LogSeverityLevel::Debug},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(parseSeverity(text), level) << text;
}

}  // namespace
}  // namespace pavilion
