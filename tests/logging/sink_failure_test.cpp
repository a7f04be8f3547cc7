// A log file that cannot be opened must not take the host down: the record
// still reaches the other outputs, the failure is reported once on standard
// error, and the file output recovers when its folder is usable again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "logging/log.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

using test::readLogs;
using test::TempFolder;
using test::writeFile;

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

TEST(LogSinkFailure, UnopenableLogFileKeepsTheProcessRunning) {
  TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const auto logs = data.path() / "Orrery" / "Pavilion" / "logs";
  logging::applyLogOptions(logging::LogOptions(true, true, logging::LogSeverityLevel::Debug, true, logging::LogSeverityLevel::Debug,
                             false, logging::LogSeverityLevel::Debug));
  // The sink opens its file on the first record. A regular file where the
  // folder should be makes that fail, for root as well.
  std::filesystem::remove_all(logs);
  writeFile(logs, "not a folder");

  testing::internal::CaptureStderr();
  PAV_LOG(Error) << "first record";
  PAV_LOG(Error) << "second record";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("first record"), std::string::npos) << err;
  EXPECT_NE(err.find("second record"), std::string::npos) << err;
  EXPECT_EQ(occurrences(err, "Logging: cannot write the log file"), 1u) << err;

  // The folder comes back: later records reach the file again.
  std::filesystem::remove(logs);
  std::filesystem::create_directories(logs);
  testing::internal::CaptureStderr();
  PAV_LOG(Error) << "third record";
  testing::internal::GetCapturedStderr();
  EXPECT_NE(readLogs(logs).find("third record"), std::string::npos);

  logging::applyLogOptions(logging::LogOptions());
}

}  // namespace
}  // namespace pavilion
