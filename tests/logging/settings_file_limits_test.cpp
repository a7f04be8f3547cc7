// The settings file is outside input: whatever sits at its path (a FIFO, a
// device, a folder, a file of megabytes) is read within a small bound or
// refused with a reason, and the defaults apply.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "logging/log.h"
#include "support/temp_folder.h"

namespace pavilion {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeFile;

// Runs the step in a child process and tells whether it ended within the
// time; a child that does not is killed, so a hang fails the test instead of
// hanging it.
bool endsWithin(std::chrono::seconds limit, const std::function<void()>& step) {
  const pid_t child = ::fork();
  if (child == 0) {
    step();
    ::_exit(0);
  }
  if (child < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

struct Case {
  const char* label;
  std::function<void(const fs::path&)> make;  // puts something at the settings path
  const char* reason;                          // what the logged refusal says
};

const std::string kLoggingOn = "[pavilion]\nactivate_logging=true\nactivate_stderr_logging=true\n";

TEST(SettingsFileLimits, OnlyASmallRegularFileIsRead) {
  const Case cases[] = {
      {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "not a regular file"},
      {"link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
       "not a regular file"},
      {"folder", [](const fs::path& at) { fs::create_directories(at); }, "not a regular file"},
      {"8 MiB file", [](const fs::path& at) { writeFile(at, kLoggingOn + "; " + std::string(8 << 20, 'x') + "\n"); },
       "larger than 65536 bytes"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path settings = folder.path() / "pavilion_log.ini";
    c.make(settings);
    ASSERT_TRUE(endsWithin(std::chrono::seconds(10), [&] { logging::LogOptions options(settings); }))
        << c.label << ": reading the settings file did not end";

    const logging::LogOptions options(settings);
    EXPECT_FALSE(options.activate_logging) << c.label;
    EXPECT_FALSE(options.activate_stderr_logging) << c.label;

    // The refusal reaches the host once logging is on.
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    testing::internal::CaptureStderr();
    logging::applyLogOptions(logging::LogOptions(true, false, logging::LogSeverityLevel::Debug, true,
                                                 logging::LogSeverityLevel::Debug, false,
                                                 logging::LogSeverityLevel::Debug));
    PAV_LOG(Info) << "after";
    logging::applyLogOptions(logging::LogOptions());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(settings.string()), std::string::npos) << c.label << "\n" << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.label << "\n" << err;
  }
}

// A settings file within the bound still reads, through a symbolic link too.
TEST(SettingsFileLimits, SmallFileAndLinkToItAreRead) {
  TempFolder folder;
  writeFile(folder.path() / "real.ini", kLoggingOn + "; " + std::string(60000, 'x') + "\n");
  fs::create_symlink(folder.path() / "real.ini", folder.path() / "pavilion_log.ini");
  const logging::LogOptions options(folder.path() / "pavilion_log.ini");
  EXPECT_TRUE(options.activate_logging);
  EXPECT_TRUE(options.activate_stderr_logging);
}

}  // namespace
}  // namespace pavilion
