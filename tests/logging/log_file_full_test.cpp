// A log file on a full disk (here /dev/full behind the file's name): the
// records still reach the other outputs, the failure is reported once, and
// the file is not opened again for every record.
#include <gtest/gtest.h>

#include <boost/log/core.hpp>
#include <filesystem>
#include <string>

#include "logging/log.h"
#include "logging/log_file_sink.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

namespace fs = std::filesystem;

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

TEST(LogFileFull, FailedWritesAreReportedOnceAndTheFileIsNotReopened) {
  test::TempFolder data;
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  const fs::path logs = data.path() / "logs";
  fs::create_directories(logs / "rotated");
  fs::create_symlink("/dev/full", logs / "full.log");

  logging::applyLogOptions(logging::LogOptions(true, false, logging::LogSeverityLevel::Debug, true,
                                               logging::LogSeverityLevel::Debug, false,
                                               logging::LogSeverityLevel::Debug));
  auto fileSink = logging::makeLogFileSink(logs, "full.log", logging::LogSeverityLevel::Debug);
  boost::log::core::get()->add_sink(fileSink);

  testing::internal::CaptureStderr();
  for (int i = 0; i < 50; ++i) PAV_LOG(Info) << "record " << i;
  // Were the file opened again per record, this name would now get a new,
  // regular file holding the later records.
  fs::remove(logs / "full.log");
  for (int i = 50; i < 60; ++i) PAV_LOG(Info) << "record " << i;
  const std::string err = testing::internal::GetCapturedStderr();
  boost::log::core::get()->remove_sink(fileSink);
  logging::applyLogOptions(logging::LogOptions());

  EXPECT_NE(err.find("]record 0\n"), std::string::npos) << err;
  EXPECT_NE(err.find("]record 59\n"), std::string::npos) << err;
  EXPECT_EQ(occurrences(err, "Logging: cannot write the log file"), 1u) << err;
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(logs / "full.log"));
}

}  // namespace
}  // namespace pavilion
